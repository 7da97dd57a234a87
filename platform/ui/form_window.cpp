#include "platform/ui/form_window.h"

#include "platform/core/window_system.h"
#include "platform/ui/wayland/wayland_form_window.h"
#include "platform/ui/x11/x_form_window.h"

namespace platform {

std::unique_ptr<FormWindow> CreateFormWindow(FormWindowClient& client, const TRect& outer) {
  if (ActiveWindowSystem() == WindowSystem::kWayland)
    return CreateWaylandFormWindow(client, outer);
  return CreateXFormWindow(client, outer);
}

}  // namespace platform
