#pragma once

// What the program draws on a Wayland screen: a subsurface of the main
// window, which the compositor blends over the window and whatever lies
// below. It takes no input, so clicks reach what lies below. Its buffer
// covers the box of what it shows, and the window's repaint empties it.

#include <wayland-client.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "platform/core/deferred_call.h"
#include "platform/core/subscription.h"
#include "platform/drawing/drawing_surface.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/surface_scale.h"
#include "platform/wayland/unique_proxy.h"

namespace platform {

class PulseSubsurface : public DrawingSurface {
 public:
  explicit PulseSubsurface(wl_surface* parent);
  ~PulseSubsurface() override;

  // In the main window's coordinates, whose origin is its client area's.
  bool BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) override;

  // Buffers made so far, for tests.
  std::size_t BufferCount() const { return pool_.Count(); }

 private:
  struct Draw {
    std::uint32_t argb;
    std::vector<PixelRect> blocks;
  };
  // The box of what it shows; nullopt while it shows nothing.
  std::optional<PixelRect> HeldBox() const;
  // A buffer of the box's size at the surface's scale, all transparent.
  ShmBuffer& ClearBuffer(const PixelRect& box);
  // Attaches, damages whole and commits.
  void Attach(ShmBuffer& buffer);
  // Shows what it holds; `shown` is where it lay until now, if anywhere.
  void Show(const std::optional<PixelRect>& shown);
  void Empty();

  wl_surface* parent_;
  UniqueProxy<wl_surface> surface_;
  UniqueProxy<wl_subsurface> subsurface_;
  SurfaceScale scale_;
  ShmBufferPool pool_;
  // What it shows, oldest first, since the window last repainted; empty
  // while it shows nothing.
  std::vector<Draw> held_;
  Subscription repaint_listener_;
  DeferredCall empty_call_;
};

}  // namespace platform
