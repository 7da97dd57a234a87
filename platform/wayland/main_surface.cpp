#include "platform/wayland/main_surface.h"

namespace platform {
namespace {

wl_surface* g_main_surface = nullptr;
ContentSize g_main_surface_size;

}  // namespace

void SetMainSurface(wl_surface* surface) {
  g_main_surface = surface;
  g_main_surface_size = {};
}

wl_surface* MainSurface() {
  return g_main_surface;
}

void SetMainSurfaceSize(ContentSize size) {
  g_main_surface_size = size;
}

ContentSize MainSurfaceSize() {
  return g_main_surface_size;
}

}  // namespace platform
