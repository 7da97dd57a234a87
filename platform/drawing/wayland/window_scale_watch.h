#pragma once

// The scale the main window's outputs ask for, known before anything is
// drawn over it: a compositor tells a surface its outputs only once it is
// shown, too late for a subsurface's first frame. This is one transparent
// logical pixel parked under the main window's corner for as long as it
// lives, so it is shown on the window's outputs; it takes no input.

#include <wayland-client.h>

#include <functional>
#include <memory>

#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/surface_scale.h"
#include "platform/wayland/unique_proxy.h"

namespace platform {

class WindowScaleWatch {
 public:
  // `changed` runs when the scale changes.
  WindowScaleWatch(wl_surface* parent, std::function<void()> changed);
  ~WindowScaleWatch();
  WindowScaleWatch(const WindowScaleWatch&) = delete;
  WindowScaleWatch& operator=(const WindowScaleWatch&) = delete;

  double Scale() const { return scale_.Scale(); }

 private:
  // Outlives the surface it was attached to.
  ShmBuffer pixel_;
  UniqueProxy<wl_surface> surface_;
  UniqueProxy<wl_subsurface> subsurface_;
  SurfaceScale scale_;
};

}  // namespace platform
