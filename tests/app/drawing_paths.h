#pragma once

// The ways the pulse reaches the screen, each on the desktop that takes it:
// the root window of a plain X server, the overlay window under the
// compositing managers that blend it, on an X server and on a Wayland
// session's Xwayland, and the subsurface of the program's own window when it
// runs as a native Wayland client. A behaviour that must hold whichever way
// the pulse goes is one table over these.

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/x_session.h"

namespace e2e {

struct DrawingPath {
  const char* name;
  testsupport::XSessionOptions options;
  // Whether the pulse goes onto the overlay window rather than the root.
  bool overlay;
  // Whether the program runs as a native client of the Wayland desktop the
  // options name, started without Xwayland, rather than as an X client.
  bool native = false;
};

inline testsupport::XSessionOptions WithCompositor(std::vector<std::string> command) {
  testsupport::XSessionOptions options;
  options.compositor = true;
  options.compositor_command = std::move(command);
  return options;
}

inline testsupport::XSessionOptions OnWayland(testsupport::Wayland desktop) {
  testsupport::XSessionOptions options;
  options.window_manager = false;
  options.wayland = desktop;
  return options;
}

inline const std::vector<DrawingPath>& DrawingPaths() {
  static const std::vector<DrawingPath> paths = {
      {.name = "RootWindow", .options = {}, .overlay = false},
      {.name = "OverlayXcompmgr", .options = WithCompositor({"xcompmgr", "-n"}), .overlay = true},
      {.name = "OverlayPicom",
       .options = WithCompositor({"picom", "--config", "/dev/null", "--backend", "xrender"}),
       .overlay = true},
      {.name = "OverlayXwayland",
       .options = OnWayland(testsupport::Wayland::kSway),
       .overlay = true},
      {.name = "NativeSway",
       .options = OnWayland(testsupport::Wayland::kSway),
       .overlay = false,
       .native = true},
  };
  return paths;
}

// Why a path cannot run here (a program not installed), if it cannot.
inline std::optional<std::string> MissingFor(const DrawingPath& path) {
  if (auto missing = testsupport::MissingFor(path.options.wayland))
    return missing;
  const auto& compositor = path.options.compositor_command;
  if (!compositor.empty() && !testsupport::Installed(compositor.front()))
    return compositor.front();
  return std::nullopt;
}

inline void PrintTo(const DrawingPath& path, std::ostream* out) {
  *out << path.name;
}

inline std::string PathName(const testing::TestParamInfo<DrawingPath>& info) {
  return info.param.name;
}

}  // namespace e2e
