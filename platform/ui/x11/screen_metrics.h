#pragma once

// The screen's resolution, as the form scales by it.

#include <X11/Xlib.h>

#include <optional>
#include <string_view>

namespace platform {

// The Xft.dpi entry of an X resource database text, rounded, if it holds a
// plausible one (24 to 960).
std::optional<int> XftDpiFromResources(std::string_view resources);

// Pixels per inch: the desktop's Xft.dpi resource as it stands now, else 96.
// The screen's size in millimetres plays no part.
int ScreenPixelsPerInch(Display* display);

}  // namespace platform
