#pragma once

// The names of the screen's RandR outputs, asked for in the core protocol
// with Xlib's own request machinery: the program needs nothing else of RandR,
// so it loads no RandR client library for them.

#include <X11/Xlib.h>

#include <string>
#include <vector>

namespace platform {

// The outputs of the screen whose root window is `root`, in the server's
// order; empty when the server has no RandR 1.3 or the request fails.
std::vector<std::string> RandrOutputNames(Display* display, ::Window root);

}  // namespace platform
