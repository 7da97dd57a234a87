#pragma once

// The surface of the program's main window: on Wayland the screen the
// program draws on is that window's own coordinate space.

#include <wayland-client.h>

#include <functional>

#include "platform/core/subscription.h"
#include "platform/wayland/toplevel.h"

namespace platform {

// Set by the main window while it lives; nullptr before and after.
void SetMainSurface(wl_surface* surface);
wl_surface* MainSurface();

// The logical size of the frame the main window committed last; zero before
// its first and once it is gone.
void SetMainSurfaceSize(ContentSize size);
ContentSize MainSurfaceSize();
// `resized` runs each time that size changes.
[[nodiscard]] Subscription SubscribeMainSurfaceResized(std::function<void()> resized);

}  // namespace platform
