#include <stdexcept>

#include "tests/support/wayland_desktop.h"

namespace testsupport {

// Placeholder until this desktop is built: reported as missing, so its rows skip.
std::optional<std::string> MissingForSway() {
  return std::string("the sway test desktop");
}

std::unique_ptr<WaylandDesktop> StartSwayDesktop(int, int) {
  throw std::runtime_error("the sway test desktop is not built");
}

}  // namespace testsupport
