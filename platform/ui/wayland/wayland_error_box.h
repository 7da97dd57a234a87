#pragma once

#include <string>

namespace platform {

// The error box as a Wayland toplevel; `owner` is the id of the form window
// it is for (its parent), or 0 for none.
void ShowWaylandErrorBox(const std::string& caption, const std::string& message,
                         unsigned long owner);

}  // namespace platform
