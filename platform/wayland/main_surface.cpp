/*
 * Holds the main window's surface and its size for the whole program, and notifies subscribers
 * when the size changes.
 */
#include "platform/wayland/main_surface.h"

#include "platform/core/listener_list.h"

namespace platform {
namespace {

wl_surface* g_main_surface = nullptr;
ContentSize g_main_surface_size;

ListenerList<>& ResizedListeners() {
  static ListenerList<> listeners;
  return listeners;
}

}  // namespace

void SetMainSurface(wl_surface* surface) {
  g_main_surface = surface;
  // Clears the size without notifying subscribers.
  g_main_surface_size = {};
}

wl_surface* MainSurface() {
  return g_main_surface;
}

void SetMainSurfaceSize(ContentSize size) {
  if (size.width == g_main_surface_size.width && size.height == g_main_surface_size.height)
    return;
  // Stored before notifying, so listeners that read the size get the new one.
  g_main_surface_size = size;
  ResizedListeners().Notify();
}

Subscription SubscribeMainSurfaceResized(std::function<void()> resized) {
  return ResizedListeners().Subscribe(std::move(resized));
}

ContentSize MainSurfaceSize() {
  return g_main_surface_size;
}

}  // namespace platform
