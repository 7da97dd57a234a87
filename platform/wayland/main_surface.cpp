#include "platform/wayland/main_surface.h"

namespace platform {
namespace {

wl_surface* g_main_surface = nullptr;

}  // namespace

void SetMainSurface(wl_surface* surface) {
  g_main_surface = surface;
}

wl_surface* MainSurface() {
  return g_main_surface;
}

}  // namespace platform
