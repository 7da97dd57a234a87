#pragma once

// The surface of the program's main window: on Wayland the screen the
// program draws on is that window's own coordinate space.

#include <wayland-client.h>

namespace platform {

// Set by the main window while it lives; nullptr before and after.
void SetMainSurface(wl_surface* surface);
wl_surface* MainSurface();

}  // namespace platform
