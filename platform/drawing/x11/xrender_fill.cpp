#include "platform/drawing/x11/xrender_fill.h"

#include <algorithm>
#include <limits>

namespace platform {
namespace {

// The screen never reaches the 16-bit limits, so nothing visible is lost.
bool ToXRectangle(const PixelRect& block, XRectangle& out) {
  constexpr long kMin = std::numeric_limits<short>::min();
  constexpr long kMax = std::numeric_limits<short>::max();
  const long left = std::max(block.x, kMin);
  const long top = std::max(block.y, kMin);
  const long right = std::min(block.x + block.width, kMax);
  const long bottom = std::min(block.y + block.height, kMax);
  if (left >= right || top >= bottom)
    return false;
  out.x = static_cast<short>(left);
  out.y = static_cast<short>(top);
  out.width = static_cast<unsigned short>(right - left);
  out.height = static_cast<unsigned short>(bottom - top);
  return true;
}

}  // namespace

XRenderColor PremultipliedColor(std::uint32_t argb) {
  const unsigned alpha = argb >> 24;
  auto channel = [alpha](unsigned value) {
    return static_cast<unsigned short>((value * alpha * 257 + 127) / 255);
  };
  XRenderColor color;
  color.red = channel((argb >> 16) & 0xFF);
  color.green = channel((argb >> 8) & 0xFF);
  color.blue = channel(argb & 0xFF);
  color.alpha = static_cast<unsigned short>(alpha * 257);
  return color;
}

std::vector<XRectangle> ToXRectangles(std::span<const PixelRect> blocks) {
  std::vector<XRectangle> rectangles;
  rectangles.reserve(blocks.size());
  for (const PixelRect& block : blocks) {
    XRectangle rectangle;
    if (ToXRectangle(block, rectangle))
      rectangles.push_back(rectangle);
  }
  return rectangles;
}

}  // namespace platform
