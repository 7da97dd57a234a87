#include "platform/drawing/screen_surface.h"

#include "platform/core/window_system.h"
#include "platform/drawing/wayland/wayland_screen_surface.h"
#include "platform/drawing/x11/screen_surface.h"

namespace platform {

std::unique_ptr<DrawingSurface> CreateScreenSurface() {
  if (ActiveWindowSystem() == WindowSystem::kWayland)
    return CreateWaylandScreenSurface();
  return CreateXScreenSurface();
}

}  // namespace platform
