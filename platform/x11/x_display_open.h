#pragma once

// Opening the X display, for what chooses the window system: no X type here.

#include <optional>
#include <string>

namespace platform {

// Opens the connection if it can; else says why, and the program goes on.
std::optional<std::string> OpenXDisplay();

}  // namespace platform
