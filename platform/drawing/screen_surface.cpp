/*
 * Chooses at each call what makes the screen surface: the registered factory if one is set,
 * otherwise X11's.
 */
#include "platform/drawing/screen_surface.h"

#include "platform/drawing/x11/screen_surface.h"

namespace platform {
namespace {

ScreenSurfaceFactory g_factory = nullptr;

}  // namespace

void UseScreenSurfaceFactory(ScreenSurfaceFactory factory) {
  g_factory = factory;
}

std::unique_ptr<DrawingSurface> CreateScreenSurface() {
  if (g_factory != nullptr)
    return g_factory();
  return CreateXScreenSurface();
}

}  // namespace platform
