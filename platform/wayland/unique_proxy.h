/*
 * Ties a proxy's type to its destroy function, so that a unique_ptr can own it. The DestroyProxy
 * overloads are chosen by pointer type at compile time, and ProxyDeleter calls the one that fits.
 * A type without an overload fails to compile where its handle is destroyed.
 */
#pragma once

// Owning handles for Wayland protocol objects.

#include <wayland-client.h>

#include <memory>

namespace platform {

inline void DestroyProxy(wl_registry* proxy) {
  wl_registry_destroy(proxy);
}
inline void DestroyProxy(wl_compositor* proxy) {
  wl_compositor_destroy(proxy);
}
inline void DestroyProxy(wl_subcompositor* proxy) {
  wl_subcompositor_destroy(proxy);
}
inline void DestroyProxy(wl_shm* proxy) {
  wl_shm_destroy(proxy);
}
inline void DestroyProxy(wl_seat* proxy) {
  wl_seat_destroy(proxy);
}
inline void DestroyProxy(wl_pointer* proxy) {
  wl_pointer_destroy(proxy);
}
inline void DestroyProxy(wl_keyboard* proxy) {
  wl_keyboard_destroy(proxy);
}
inline void DestroyProxy(wl_shm_pool* proxy) {
  wl_shm_pool_destroy(proxy);
}
inline void DestroyProxy(wl_buffer* proxy) {
  wl_buffer_destroy(proxy);
}
inline void DestroyProxy(wl_surface* proxy) {
  wl_surface_destroy(proxy);
}
inline void DestroyProxy(wl_subsurface* proxy) {
  wl_subsurface_destroy(proxy);
}

// New overloads belong above this template: the Wayland types are in the global namespace, so
// argument-dependent lookup would not find one declared in platform further down.
template <class T>
struct ProxyDeleter {
  void operator()(T* proxy) const {
    if (proxy != nullptr)
      DestroyProxy(proxy);
  }
};

// Destroys one protocol object when it goes.
template <class T>
using UniqueProxy = std::unique_ptr<T, ProxyDeleter<T>>;

}  // namespace platform
