/*
 * Gathers the Wayland entry points into one constant table, so that callers reach them through
 * plain function pointers.
 */
#include "platform/backend/wayland_backend.h"
#include "platform/drawing/wayland/wayland_screen_surface.h"
#include "platform/ui/wayland/wayland_error_box.h"
#include "platform/ui/wayland/wayland_form_window.h"

namespace platform {

const WaylandBackend& WaylandBackendTable() {
  // Static, so the reference handed out stays valid after the call.
  static constexpr WaylandBackend kTable{
      .connect = ConnectWayland,
      .disconnect = DisconnectWayland,
      .windows = {.create_form_window = CreateWaylandFormWindow,
                  .show_error_box = ShowWaylandErrorBox},
      .screen_surface = CreateWaylandScreenSurface,
  };
  return kTable;
}

}  // namespace platform
