#pragma once

// How a surface shows a buffer drawn at a scale: through a viewport where
// the compositor takes fractional scales, else as the buffer's whole-number
// scale.

#include <wayland-client.h>

#include <memory>

struct wp_viewport;

namespace platform {

class WaylandConnection;

class BufferScale {
 public:
  BufferScale(WaylandConnection& connection, wl_surface* surface);
  ~BufferScale();
  BufferScale(const BufferScale&) = delete;
  BufferScale& operator=(const BufferScale&) = delete;

  // Whether fractional scales reach the screen.
  bool Fractional() const { return viewport_ != nullptr; }
  // Sets what the next commit shows a buffer of `logical` size drawn at
  // `scale` as: the viewport's destination, or the buffer's scale.
  void Apply(int logical_width, int logical_height, double scale);

 private:
  wl_surface* surface_;
  std::unique_ptr<wp_viewport, void (*)(wp_viewport*)> viewport_;
  int applied_buffer_scale_ = 1;
};

}  // namespace platform
