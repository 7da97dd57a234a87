/*
 * Brings up a headless sway desktop and makes this process its client. The desktop's variables are
 * put into the process environment before the backend connects, so the connection is made under
 * them.
 */
#include "tests/platform/ui/native_sway.h"

#include <cstdlib>
#include <stdexcept>

#include "platform/backend/wayland_backend_loader.h"
#include "platform/wayland/wayland_connection.h"
#include "tests/support/wayland/sway_tree.h"

namespace uitest {

NativeSway::NativeSway(int width, int height)
    : desktop_(testsupport::StartWaylandDesktop(testsupport::Wayland::kSway, width, height, {},
                                                {.xwayland = false})) {
  const auto environment = desktop_->WaylandClientEnvironment();
  for (const auto& [name, value] : environment.set) {
    setenv(name.c_str(), value.c_str(), 1);
    if (name == "XDG_RUNTIME_DIR")
      runtime_dir_ = value;
  }
  for (const auto& name : environment.unset)
    unsetenv(name.c_str());
  platform::WaylandFailure failure = platform::WaylandFailure::kUnreachable;
  const platform::WaylandBackend& backend = platform::WaylandBackendTable();
  // A returned reason means failure. Throwing here leaves the backend inactive; the destructor
  // does not run, but desktop_ is already built and is released.
  if (const auto reason = backend.connect(failure))
    throw std::runtime_error(*reason);
  platform::ActivateWaylandBackend(&backend);
}

NativeSway::~NativeSway() {
  // The desktop outlives the disconnect, because members are destroyed after this body.
  if (platform::WaylandConnected())
    platform::DisconnectWayland();
  platform::ActivateWaylandBackend(nullptr);
}

std::string NativeSway::Tree() const {
  return testsupport::SwayTree(runtime_dir_);
}

}  // namespace uitest
