#include <stdexcept>

#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

#if HOVERPULSE_GNOME_SHELL_DESKTOP
#include "tests/support/wayland/gnome_shell_session.h"
#endif

namespace testsupport {

// Without the D-Bus and PNG libraries it talks to the shell and reads its
// pictures with, the desktop is reported missing, so its rows skip.
std::optional<std::string> MissingForGnomeShell() {
#if HOVERPULSE_GNOME_SHELL_DESKTOP
  for (const char* program : {"gnome-shell", "dbus-daemon", "Xwayland"}) {
    if (!Installed(program))
      return std::string(program);
  }
  return std::nullopt;
#else
  return std::string("libdbus-1-dev and libpng-dev (when the tests were built)");
#endif
}

std::unique_ptr<WaylandDesktop> StartGnomeShellDesktop(int width, int height,
                                                       const WaylandDesktop::Environment& marks,
                                                       const WaylandDesktopOptions& options) {
#if HOVERPULSE_GNOME_SHELL_DESKTOP
  return StartGnomeShellSession(width, height, marks, options);
#else
  (void)width;
  (void)height;
  (void)marks;
  (void)options;
  throw std::runtime_error("the GNOME Shell desktop was built without libdbus and libpng");
#endif
}

}  // namespace testsupport
