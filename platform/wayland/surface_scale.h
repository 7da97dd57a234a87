#pragma once

// The scale a surface's buffers are drawn at: what the compositor prefers
// for it (fractional-scale), else the largest whole scale of the outputs it
// is shown on.

#include <wayland-client.h>

#include <functional>
#include <memory>
#include <set>

#include "platform/core/subscription.h"
#include "platform/wayland/buffer_scale.h"

struct wp_fractional_scale_v1;

namespace platform {

class WaylandConnection;

class SurfaceScale {
 public:
  using Changed = std::function<void()>;

  // Listens to `surface`'s outputs; `changed` runs when the scale changes.
  SurfaceScale(WaylandConnection& connection, wl_surface* surface, Changed changed);
  ~SurfaceScale();
  SurfaceScale(const SurfaceScale&) = delete;
  SurfaceScale& operator=(const SurfaceScale&) = delete;

  double Scale() const;
  // Sets what the next commit shows a buffer of `logical` size drawn at
  // Scale() as: the buffer's scale, or the viewport's destination.
  void Apply(int logical_width, int logical_height);
  // The buffer size in pixels for a logical size at Scale().
  static int DevicePixels(int logical, double scale);

 private:
  static void Entered(void* data, wl_surface* surface, wl_output* output);
  static void Left(void* data, wl_surface* surface, wl_output* output);
  static void Preferred(void* data, wp_fractional_scale_v1* object, std::uint32_t scale);
  void OutputsChanged();

  WaylandConnection& connection_;
  wl_surface* surface_;
  Changed changed_;
  std::set<wl_output*> outputs_;
  int output_scale_ = 1;
  // In 120ths, as the compositor gives it; 0 until it does.
  std::uint32_t preferred_ = 0;
  std::unique_ptr<wp_fractional_scale_v1, void (*)(wp_fractional_scale_v1*)> fractional_;
  BufferScale buffer_scale_;
  Subscription outputs_changed_;
};

}  // namespace platform
