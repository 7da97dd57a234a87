/*
 * Shows an error in a modal box, or prints it to stderr when building the box throws a runtime
 * error.
 */
#include "platform/ui/wayland/wayland_error_box.h"

#include <cstdio>
#include <optional>
#include <stdexcept>

#include "platform/core/program_name.h"
#include "platform/ui/error_box_layout.h"
#include "platform/ui/wayland/wayland_error_box_window.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {
void ShowWaylandErrorBox(const std::string& caption, const std::string& message,
                         unsigned long owner) {
  std::optional<WaylandErrorBoxWindow> box;
  try {
    box.emplace(ErrorBoxFont(), caption, message, owner);
  } catch (const std::runtime_error&) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, caption.c_str(), message.c_str());
    return;
  }
  box->RunModal();
  // Destroying the box only queues its requests, so the flush sends them without waiting for the
  // caller to return to an event loop.
  box.reset();
  Wayland().Flush();
}

}  // namespace platform
