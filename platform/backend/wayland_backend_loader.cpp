#include "platform/backend/wayland_backend_loader.h"

#include <dlfcn.h>

#include "platform/core/window_system.h"

namespace platform {
namespace {

const WaylandBackend* g_linked = nullptr;

// The module is found through the program's run path: beside it in the
// build folder, in its own folder of the library directory once installed.
// It stays loaded until the program ends, since the windows it made and the
// tables they were made from are its own.
const WaylandBackend* LoadModule(std::string& why) {
  void* module = dlopen(kWaylandModuleName, RTLD_NOW | RTLD_LOCAL);
  if (module == nullptr) {
    why = dlerror();
    return nullptr;
  }
  const auto entry = reinterpret_cast<WaylandModuleEntry>(dlsym(module, kWaylandModuleEntry));
  if (entry == nullptr) {
    why = dlerror();
    dlclose(module);
    return nullptr;
  }
  return entry();
}

}  // namespace

void UseLinkedWaylandBackend(const WaylandBackend& backend) {
  g_linked = &backend;
}

const WaylandBackend* LoadWaylandBackend(std::string& why) {
  if (g_linked != nullptr)
    return g_linked;
  static std::string load_failure;
  static const WaylandBackend* const loaded = LoadModule(load_failure);
  why = load_failure;
  return loaded;
}

void ActivateWaylandBackend(const WaylandBackend* backend) {
  UseWindowFactory(backend != nullptr ? &backend->windows : nullptr);
  UseScreenSurfaceFactory(backend != nullptr ? backend->screen_surface : nullptr);
  SetActiveWindowSystem(backend != nullptr ? WindowSystem::kWayland : WindowSystem::kX11);
}

}  // namespace platform
