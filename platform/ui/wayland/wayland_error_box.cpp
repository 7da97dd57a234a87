#include "platform/ui/wayland/wayland_error_box.h"

#include <cstdio>

#include "platform/core/program_name.h"

namespace platform {

// Until the box has its own toplevel, the message goes to stderr.
void ShowWaylandErrorBox(const std::string& caption, const std::string& message, unsigned long) {
  std::fprintf(stderr, "%s: %s: %s\n", kProgramName, caption.c_str(), message.c_str());
}

}  // namespace platform
