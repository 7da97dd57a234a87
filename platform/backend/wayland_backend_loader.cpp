#include "platform/backend/wayland_backend_loader.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "platform/core/window_system.h"

namespace platform {
namespace {

const WaylandBackend* g_linked = nullptr;

std::filesystem::path ProgramFolder() {
  std::error_code error;
  return std::filesystem::read_symlink("/proc/self/exe", error).parent_path();
}

// Beside the program in the build folder; else where it is installed, in
// the library folder's hoverpulse/, whose path from the program's folder is
// fixed at build time. Both are named from where the program itself lies,
// so nothing outside it can send the program to another module.
std::filesystem::path ModulePath() {
  const std::filesystem::path folder = ProgramFolder();
  const std::filesystem::path beside = folder / kWaylandModuleName;
  if (std::filesystem::exists(beside))
    return beside;
  return (folder / HOVERPULSE_MODULE_FROM_PROGRAM / kWaylandModuleName).lexically_normal();
}

// It stays loaded until the program ends, since the windows it made and
// the tables they were made from are its own.
const WaylandBackend* LoadModule(std::string& why) {
  void* module = dlopen(ModulePath().c_str(), RTLD_NOW | RTLD_LOCAL);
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
