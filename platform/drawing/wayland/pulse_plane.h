#pragma once

// One frame of what the program draws on a Wayland screen, on a subsurface
// of the main window of its own: drawn once into a buffer of its own and
// never written again. It is shown by raising it over the main window and
// hidden by parking it under the window, wholly covered; both are the
// parent's state, which its commit applies without any buffer, so the
// compositor has nothing to give back. It takes no input.

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/drawing/rectangle_outline.h"
#include "platform/wayland/buffer_scale.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/toplevel.h"
#include "platform/wayland/unique_proxy.h"

namespace platform {

struct PulseDraw {
  std::uint32_t argb;
  std::vector<PixelRect> blocks;
  friend bool operator==(const PulseDraw&, const PulseDraw&) = default;
};

// The draws since the window last repainted, oldest first.
using PulseFrame = std::vector<PulseDraw>;

class PulsePlane {
 public:
  // Draws `frame` at `scale` (device pixels per logical one); `frame` holds
  // at least one block. Nothing shows until it is raised and attached.
  PulsePlane(wl_surface* parent, PulseFrame frame, double scale);
  ~PulsePlane();
  PulsePlane(const PulsePlane&) = delete;
  PulsePlane& operator=(const PulsePlane&) = delete;

  bool Holds(const PulseFrame& frame, double scale) const {
    return scale == scale_ && frame == frame_;
  }
  double Scale() const { return scale_; }

  // Over the main window at its frame's place, with the parent's next commit.
  void Raise();
  // Whether parking it leaves it wholly under a main window of this size.
  bool FitsUnder(ContentSize window) const;
  // Under the main window at its corner, with the parent's next commit.
  void Park();
  bool Parked() const { return parked_; }
  // Gives the compositor its frame the first time; false once it has it.
  bool AttachOnce();
  // Shows nothing any more: `clear` (of its buffer's size, all transparent)
  // damaged whole, then no buffer. A compositor may leave a surface's last
  // frame on the screen where it only loses its buffer (sway does).
  void Clear(ShmBuffer& clear);
  int BufferWidth() const { return buffer_->Width(); }
  int BufferHeight() const { return buffer_->Height(); }

 private:
  void DrawFrame();
  void Attach(wl_buffer* buffer);

  wl_surface* parent_;
  PulseFrame frame_;
  double scale_;
  // In the main window's coordinates.
  PixelRect box_;
  // Outlives the surface it was attached to.
  std::unique_ptr<ShmBuffer> buffer_;
  UniqueProxy<wl_surface> surface_;
  UniqueProxy<wl_subsurface> subsurface_;
  BufferScale buffer_scale_;
  bool attached_ = false;
  bool parked_ = false;
};

}  // namespace platform
