#pragma once

#include <string>

namespace platform {

// The error box on the X display; `owner` is the X window of the form it is
// for, or 0 for none.
void ShowXErrorBox(const std::string& caption, const std::string& message, unsigned long owner);

}  // namespace platform
