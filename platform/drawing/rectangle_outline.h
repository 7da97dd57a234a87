#pragma once

#include <array>
#include <cstddef>
#include <span>

namespace platform {

// A block of whole pixels: columns x .. x + width - 1, rows y .. y + height - 1.
struct PixelRect {
  long x = 0;
  long y = 0;
  long width = 0;
  long height = 0;

  friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The pixels a one-pixel, non-anti-aliased pen covers when it outlines the
// rectangle (x, y, width, height), as at most four blocks that do not overlap,
// so that blending each block once blends every pixel once.
//
// Pixel centres lie on whole coordinates: pixel p spans [p - 0.5, p + 0.5), so
// an edge at coordinate c falls on pixel floor(c + 0.5) and an edge on a half
// pixel goes to the pixel after it. The outline covers the columns from the
// left edge's pixel to the right edge's pixel (x + width), both included, and
// the same for rows. A zero width or height degenerates into a line, both
// zero into one pixel; a negative width or height (or a coordinate that is
// not finite) covers nothing.
class RectangleOutline {
 public:
  RectangleOutline(float x, float y, float width, float height);

  std::span<const PixelRect> Blocks() const { return {blocks_.data(), count_}; }

 private:
  void Add(long x, long y, long width, long height);

  std::array<PixelRect, 4> blocks_{};
  std::size_t count_ = 0;
};

}  // namespace platform
