#pragma once

// The Wayland backend as the rest of the program sees it: a table of what
// it does, with no Wayland type in it. The program loads it as a module once
// it runs on Wayland, so that on X11 none of its libraries is mapped.

#include <optional>
#include <string>

#include "platform/drawing/screen_surface.h"
#include "platform/ui/window_factory.h"
#include "platform/wayland/wayland_display_open.h"

namespace platform {

struct WaylandBackend {
  std::optional<std::string> (*connect)(WaylandFailure& failure);
  void (*disconnect)();
  WindowFactory windows;
  ScreenSurfaceFactory screen_surface;
};

// The module's file name and the one symbol it exports: a function that
// returns its table.
inline constexpr char kWaylandModuleName[] = "hoverpulse-wayland.so";
inline constexpr char kWaylandModuleEntry[] = "hoverpulse_wayland_backend";
using WaylandModuleEntry = const WaylandBackend* (*)();

// The table itself, where the backend is linked in: in the module, and in
// the programs that have it linked in (the tests).
const WaylandBackend& WaylandBackendTable();

}  // namespace platform
