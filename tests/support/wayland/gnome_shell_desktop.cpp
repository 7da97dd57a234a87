#include <stdexcept>

#include "tests/support/wayland_desktop.h"

namespace testsupport {

// Placeholder until this desktop is built: reported as missing, so its rows skip.
std::optional<std::string> MissingForGnomeShell() {
  return std::string("the gnome_shell test desktop");
}

std::unique_ptr<WaylandDesktop> StartGnomeShellDesktop(int, int) {
  throw std::runtime_error("the gnome_shell test desktop is not built");
}

}  // namespace testsupport
