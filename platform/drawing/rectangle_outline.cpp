#include "platform/drawing/rectangle_outline.h"

#include <algorithm>
#include <cmath>

namespace platform {
namespace {

// Far beyond any screen, yet small enough that pixel arithmetic cannot
// overflow.
constexpr double kCoordinateLimit = 1 << 30;

long PixelOf(double edge) {
  return static_cast<long>(std::clamp(std::floor(edge + 0.5), -kCoordinateLimit, kCoordinateLimit));
}

bool AllFinite(float x, float y, float width, float height) {
  return std::isfinite(x) && std::isfinite(y) && std::isfinite(width) && std::isfinite(height);
}

}  // namespace

RectangleOutline::RectangleOutline(float x, float y, float width, float height) {
  if (!AllFinite(x, y, width, height) || width < 0 || height < 0)
    return;
  // Edges are summed in double so that x + width rounds the way the caller
  // wrote it, not to the nearest float.
  const long left = PixelOf(x);
  const long right = PixelOf(static_cast<double>(x) + width);
  const long top = PixelOf(y);
  const long bottom = PixelOf(static_cast<double>(y) + height);
  const long columns = right - left + 1;
  Add(left, top, columns, 1);
  if (bottom > top)
    Add(left, bottom, columns, 1);
  const long inner_rows = bottom - top - 1;
  if (inner_rows > 0) {
    Add(left, top + 1, 1, inner_rows);
    if (right > left)
      Add(right, top + 1, 1, inner_rows);
  }
}

void RectangleOutline::Add(long x, long y, long width, long height) {
  blocks_[count_++] = PixelRect{x, y, width, height};
}

}  // namespace platform
