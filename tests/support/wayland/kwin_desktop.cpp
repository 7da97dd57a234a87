#include <stdexcept>

#include "tests/support/wayland_desktop.h"

namespace testsupport {

// Placeholder until this desktop is built: reported as missing, so its rows skip.
std::optional<std::string> MissingForKWin() {
  return std::string("the kwin test desktop");
}

std::unique_ptr<WaylandDesktop> StartKWinDesktop(int, int) {
  throw std::runtime_error("the kwin test desktop is not built");
}

}  // namespace testsupport
