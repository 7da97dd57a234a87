#pragma once

// What the program draws on a Wayland screen: over the main window, which
// the compositor blends it onto, in the window's coordinates; the window's
// repaint empties it. Each distinct frame lies on a plane of its own (a
// subsurface with its own buffer), so a frame shown before comes back, and
// goes again, with no buffer sent: the pulse's frames repeat every cycle.

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/core/deferred_call.h"
#include "platform/core/subscription.h"
#include "platform/drawing/drawing_surface.h"
#include "platform/drawing/wayland/pulse_plane.h"
#include "platform/drawing/wayland/window_scale_watch.h"
#include "platform/wayland/shm_buffer.h"

namespace platform {

class PulseSubsurface : public DrawingSurface {
 public:
  // Planes kept: two labels' five steps, with room.
  static constexpr std::size_t kMaxPlanes = 16;

  explicit PulseSubsurface(wl_surface* parent);
  ~PulseSubsurface() override;

  // In the main window's coordinates, whose origin is its client area's.
  bool BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) override;

  // For tests: planes kept, and buffers attached so far (frames and the
  // clear ones that empty a plane).
  std::size_t PlaneCount() const { return planes_.size(); }
  std::size_t BuffersAttached() const { return buffers_attached_; }

 private:
  // The plane that holds `held_` at the window's scale, made if need be.
  PulsePlane& PlaneForHeld();
  void Show();
  // Parks `plane` under the window, or empties and drops it where it
  // cannot lie there wholly covered or was drawn at another scale.
  void Hide(PulsePlane& plane);
  void Empty();
  void Drop(const PulsePlane& plane);
  void DropParkedThatStickOut();
  void DropParked();

  wl_surface* parent_;
  WindowScaleWatch scale_;
  ShmBufferPool clear_pool_;
  // Least recently shown first.
  std::vector<std::unique_ptr<PulsePlane>> planes_;
  PulsePlane* shown_ = nullptr;
  // What it shows since the window last repainted; empty while it shows
  // nothing.
  PulseFrame held_;
  std::size_t buffers_attached_ = 0;
  Subscription repaint_listener_;
  Subscription resize_listener_;
  DeferredCall empty_call_;
};

}  // namespace platform
