#include <stdexcept>

#include "tests/support/wayland_desktop.h"

namespace testsupport {

// Placeholder until this desktop is built: reported as missing, so its rows skip.
std::optional<std::string> MissingForWeston() {
  return std::string("the weston test desktop");
}

std::unique_ptr<WaylandDesktop> StartWestonDesktop(int, int) {
  throw std::runtime_error("the weston test desktop is not built");
}

}  // namespace testsupport
