/*
 * Puts a one-pixel subsurface under the parent and lets SurfaceScale follow its scale. The
 * constructor sends every request; teardown relies on member order, the reverse of declaration.
 */
#include "platform/drawing/wayland/window_scale_watch.h"

#include <utility>

#include "platform/wayland/wayland_connection.h"

namespace platform {

WindowScaleWatch::WindowScaleWatch(wl_surface* parent, std::function<void()> changed)
    : pixel_(Wayland().Arena(), 1, 1, WL_SHM_FORMAT_ARGB8888),
      surface_(wl_compositor_create_surface(Wayland().Compositor())),
      subsurface_(
          wl_subcompositor_get_subsurface(Wayland().Subcompositor(), surface_.get(), parent)),
      scale_(Wayland(), surface_.get(), std::move(changed)) {
  // Desynchronised, the pixel's own commit applies its content without waiting for a parent
  // commit.
  wl_subsurface_set_desync(subsurface_.get());
  wl_subsurface_place_below(subsurface_.get(), parent);
  // A region with no rectangles added accepts no input.
  wl_region* nowhere = wl_compositor_create_region(Wayland().Compositor());
  wl_surface_set_input_region(surface_.get(), nowhere);
  wl_region_destroy(nowhere);
  *pixel_.Pixels() = 0;
  wl_surface_attach(surface_.get(), pixel_.Buffer(), 0, 0);
  pixel_.MarkAttached();
  wl_surface_damage_buffer(surface_.get(), 0, 0, 1, 1);
  wl_surface_commit(surface_.get());
}

WindowScaleWatch::~WindowScaleWatch() = default;

}  // namespace platform
