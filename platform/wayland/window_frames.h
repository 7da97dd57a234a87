#pragma once

// The frames of the program's top-level windows: drawn by the compositor
// where it offers to (xdg-decoration), else by libdecor's plugin.

#include <libdecor.h>

namespace platform {

// The program's libdecor context over the Wayland connection, made on first
// use. A frame libdecor cannot keep (the compositor refused it) ends the
// program with the reason on stderr and exit status 1.
libdecor* WindowFrames();
// Drops the context, once every frame is gone.
void CloseWindowFrames();

}  // namespace platform
