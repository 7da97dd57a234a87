/*
 * Opens a window system by giving ChooseWindowSystem the requested order and Open as the way to
 * try one, then prints its messages and activates the result, or exits when there is none.
 * g_wayland links opening to closing: it is set only after a successful connect, so
 * CloseWindowSystem does nothing when Wayland never connected.
 */
#include "platform/window_system_setup.h"

#include <cstdio>
#include <cstdlib>

#include "platform/backend/wayland_backend_loader.h"
#include "platform/core/program_name.h"
#include "platform/core/window_system_choice.h"
#include "platform/x11/x_display_open.h"

namespace platform {
namespace {

// The Wayland backend once it has connected.
const WaylandBackend* g_wayland = nullptr;

// A backend that cannot be loaded counts as unreachable, just like an absent compositor; only a
// compositor missing a needed global gives kLacking.
OpenOutcome OpenWayland() {
  std::string why;
  const WaylandBackend* backend = LoadWaylandBackend(why);
  if (backend == nullptr)
    return {OpenOutcome::Kind::kUnreachable, "cannot load the Wayland backend: " + why};
  WaylandFailure failure = WaylandFailure::kUnreachable;
  if (const auto reason = backend->connect(failure)) {
    return {failure == WaylandFailure::kLacking ? OpenOutcome::Kind::kLacking
                                                : OpenOutcome::Kind::kUnreachable,
            *reason};
  }
  g_wayland = backend;
  return {OpenOutcome::Kind::kOpened, {}};
}

OpenOutcome Open(WindowSystem system) {
  if (system == WindowSystem::kWayland)
    return OpenWayland();
  if (const auto reason = OpenXDisplay())
    return {OpenOutcome::Kind::kUnreachable, *reason};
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
  // A null backend stands for X11.
  ActivateWaylandBackend(*choice.system == WindowSystem::kWayland ? g_wayland : nullptr);
}

void CloseWindowSystem() {
  if (g_wayland != nullptr)
    g_wayland->disconnect();
}

}  // namespace platform
