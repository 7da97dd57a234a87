#pragma once

#include <memory>

#include "tests/support/wayland_desktop.h"

namespace testsupport {

// GNOME Shell's headless Wayland session, started and ready for X clients.
std::unique_ptr<WaylandDesktop> StartGnomeShellSession(int width, int height,
                                                       const WaylandDesktop::Environment& marks,
                                                       const WaylandDesktopOptions& options);

}  // namespace testsupport
