#pragma once

#include <cstdint>
#include <span>

#include "platform/drawing/rectangle_outline.h"

namespace platform {

// Where a screen device context puts its pixels: straight into the root
// window, or onto an overlay window while a compositing manager runs, behind
// the same device context.
class DrawingSurface {
 public:
  DrawingSurface() = default;
  DrawingSurface(const DrawingSurface&) = delete;
  DrawingSurface& operator=(const DrawingSurface&) = delete;
  virtual ~DrawingSurface() = default;

  // Blends `argb` (0xAARRGGBB, not premultiplied) source-over onto each block,
  // in screen coordinates, and sends it to the screen. Blocks must not overlap.
  // Returns false when nothing could be drawn.
  virtual bool BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) = 0;
};

}  // namespace platform
