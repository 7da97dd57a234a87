/*
 * Holds the program's window system in one file-local variable that starts as X11.
 */
#include "platform/core/window_system.h"

namespace platform {
namespace {

WindowSystem g_active = WindowSystem::kX11;

}  // namespace

WindowSystem ActiveWindowSystem() {
  return g_active;
}

void SetActiveWindowSystem(WindowSystem system) {
  g_active = system;
}

}  // namespace platform
