#include "platform/window_system_setup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/core/program_name.h"
#include "platform/core/window_system_choice.h"
#include "platform/wayland/wayland_display_open.h"
#include "platform/x11/x_display_open.h"

namespace platform {
namespace {

OpenOutcome Open(WindowSystem system) {
  if (system == WindowSystem::kX11) {
    if (const auto reason = OpenXDisplay())
      return {OpenOutcome::Kind::kUnreachable, *reason};
    return {OpenOutcome::Kind::kOpened, {}};
  }
  WaylandFailure failure = WaylandFailure::kUnreachable;
  if (const auto reason = ConnectWayland(failure)) {
    return {failure == WaylandFailure::kLacking ? OpenOutcome::Kind::kLacking
                                                : OpenOutcome::Kind::kUnreachable,
            *reason};
  }
  return {OpenOutcome::Kind::kOpened, {}};
}

}  // namespace

void OpenWindowSystem() {
  const WindowSystemChoice choice =
      ChooseWindowSystem(OrderFromRequest(std::getenv(kWindowSystemVariable)), Open);
  for (const std::string& message : choice.messages)
    std::fprintf(stderr, "%s: %s\n", kProgramName, message.c_str());
  if (!choice.system)
    std::exit(1);
  SetActiveWindowSystem(*choice.system);
}

void CloseWindowSystem() {
  DisconnectWayland();
}

}  // namespace platform
