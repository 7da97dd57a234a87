/*
 * The main surface is looked up on each call, so a null result can become a PulseSubsurface later.
 */
#include "platform/drawing/wayland/wayland_screen_surface.h"

#include "platform/drawing/wayland/pulse_subsurface.h"
#include "platform/wayland/main_surface.h"

namespace platform {

std::unique_ptr<DrawingSurface> CreateWaylandScreenSurface() {
  wl_surface* main = MainSurface();
  if (main == nullptr)
    return nullptr;
  return std::make_unique<PulseSubsurface>(main);
}

}  // namespace platform
