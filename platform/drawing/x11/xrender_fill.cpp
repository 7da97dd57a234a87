/*
 * Turns colours and pixel blocks into the forms XRender takes. Block coordinates are long, while
 * XRectangle holds 16-bit ones, so a block has to pass through CutToXRange before ToXRectangle
 * narrows it.
 */
#include "platform/drawing/x11/xrender_fill.h"

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/drawing/premultiplied_color.h"

namespace platform {
namespace {

// The screen never reaches the 16-bit limits, so nothing visible is lost.
std::optional<PixelRect> CutToXRange(const PixelRect& block) {
  constexpr long kMin = std::numeric_limits<short>::min();
  constexpr long kMax = std::numeric_limits<short>::max();
  // Cuts the edges, not the width: x = -40000 with width 50000 gives left -32768 and right 10000,
  // so width 42768. A block starting at 40000 gets right 32767, left of its own start, and is
  // dropped.
  const long left = std::max(block.x, kMin);
  const long top = std::max(block.y, kMin);
  const long right = std::min(block.x + block.width, kMax);
  const long bottom = std::min(block.y + block.height, kMax);
  if (left >= right || top >= bottom)
    return std::nullopt;
  return PixelRect{left, top, right - left, bottom - top};
}

}  // namespace

XRenderColor PremultipliedColor(std::uint32_t argb) {
  const PremultipliedColor16 color = Premultiplied(argb);
  return {color.red, color.green, color.blue, color.alpha};
}

std::vector<PixelRect> CutToXRange(std::span<const PixelRect> blocks) {
  std::vector<PixelRect> cut;
  cut.reserve(blocks.size());
  for (const PixelRect& block : blocks) {
    if (const auto within = CutToXRange(block))
      cut.push_back(*within);
  }
  return cut;
}

// The casts check nothing, so the rectangle must already be cut. The widest cut, -32768 to 32767,
// is 65535 and just fits the unsigned width.
XRectangle ToXRectangle(const PixelRect& rectangle) {
  return {static_cast<short>(rectangle.x), static_cast<short>(rectangle.y),
          static_cast<unsigned short>(rectangle.width),
          static_cast<unsigned short>(rectangle.height)};
}

std::vector<XRectangle> ToXRectangles(std::span<const PixelRect> rectangles) {
  std::vector<XRectangle> converted;
  converted.reserve(rectangles.size());
  for (const PixelRect& rectangle : rectangles)
    converted.push_back(ToXRectangle(rectangle));
  return converted;
}

// Cuts and converts in one pass. Order is kept, but dropped blocks leave no gap, so indexes need
// not match those of the input.
std::vector<XRectangle> ToXRectanglesCut(std::span<const PixelRect> blocks) {
  std::vector<XRectangle> rectangles;
  rectangles.reserve(blocks.size());
  for (const PixelRect& block : blocks) {
    if (const auto within = CutToXRange(block))
      rectangles.push_back(ToXRectangle(*within));
  }
  return rectangles;
}

}  // namespace platform
