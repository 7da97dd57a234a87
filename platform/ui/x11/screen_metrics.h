#pragma once

// The screen's resolution, as the form scales by it.

#include <X11/Xlib.h>

#include <optional>
#include <string_view>

namespace platform {

// The Xft.dpi entry of an X resource database text, rounded, if it holds one.
std::optional<int> XftDpiFromResources(std::string_view resources);

// Pixels per inch: the Xft.dpi resource when set, else worked out from the
// screen's size in millimetres.
int ScreenPixelsPerInch(Display* display);

}  // namespace platform
