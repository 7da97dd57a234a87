/*
 * Maps a choice of Wayland desktop to the functions that check for its programs and start it, and
 * builds the environment that points a native client at its socket.
 */
#include "tests/support/wayland_desktop.h"

#include <stdexcept>

namespace testsupport {

// Empty means nothing is missing, as for kNone, which needs no programs.
std::optional<std::string> MissingFor(Wayland desktop) {
  switch (desktop) {
    case Wayland::kNone:
      return std::nullopt;
    case Wayland::kSway:
      return MissingForSway();
    case Wayland::kWeston:
      return MissingForWeston();
    case Wayland::kGnomeShell:
      return MissingForGnomeShell();
    case Wayland::kKWin:
      return MissingForKWin();
  }
  return std::nullopt;
}

std::unique_ptr<WaylandDesktop> StartWaylandDesktop(Wayland desktop, int width, int height,
                                                    const WaylandDesktop::Environment& marks,
                                                    const WaylandDesktopOptions& options) {
  switch (desktop) {
    // Having no desktop to start is an error here, so this case leaves the switch for the throw
    // below.
    case Wayland::kNone:
      break;
    case Wayland::kSway:
      return StartSwayDesktop(width, height, marks, options);
    case Wayland::kWeston:
      return StartWestonDesktop(width, height, marks, options);
    case Wayland::kGnomeShell:
      return StartGnomeShellDesktop(width, height, marks, options);
    case Wayland::kKWin:
      return StartKWinDesktop(width, height, marks, options);
  }
  throw std::invalid_argument("StartWaylandDesktop: no desktop named");
}

WaylandDesktop::ClientEnvironment NativeClientEnvironment(const std::string& socket,
                                                          const std::string& runtime_dir) {
  // DISPLAY is removed so that a client cannot fall back to X, and WAYLAND_SOCKET because
  // libwayland prefers it to WAYLAND_DISPLAY.
  return {.set = {{"WAYLAND_DISPLAY", socket}, {"XDG_RUNTIME_DIR", runtime_dir}},
          .unset = {"DISPLAY", "XAUTHORITY", "WAYLAND_SOCKET"}};
}

}  // namespace testsupport
