/*
 * Decides on plain rectangles whether the overlay window must move or change size before a draw.
 * BoxToTake leaves the window alone when the draw fits, unless a fresh start finds it far too
 * large; otherwise NewBox grows the drawn area with Around and reuses the window's present size if
 * it can. No state is kept: the caller describes the window in each Draw.
 */
#include "platform/drawing/overlay_box.h"

#include <algorithm>
#include <cstdint>
#include <limits>

namespace platform::overlay_box {
namespace {

constexpr long kSideways = 96;
constexpr long kUpDown = 16;

// An X window's coordinates are 16-bit signed, its sizes 16-bit unsigned.
constexpr long kLowestCoordinate = std::numeric_limits<std::int16_t>::min();
constexpr long kHighestCoordinate = std::numeric_limits<std::int16_t>::max();
constexpr long kLargestSize = std::numeric_limits<std::uint16_t>::max();

// One past the last column: x 10 and width 5 give 15. Inside compares such edges, so a box that
// shares an edge with the outer one still counts as inside.
long Right(const PixelRect& r) {
  return r.x + r.width;
}
long Bottom(const PixelRect& r) {
  return r.y + r.height;
}

bool Inside(const PixelRect& inner, const PixelRect& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && Right(inner) <= Right(outer) &&
         Bottom(inner) <= Bottom(outer);
}

long AreaOf(const PixelRect& r) {
  return r.width * r.height;
}

// A window far larger than what it would be placed for now would make the
// compositing manager repaint more than it has to when its shape changes.
bool TooLarge(const PixelRect& window, const PixelRect& needed) {
  // The needed box is grown first: 100 by 20 becomes 292 by 52, or 15184 pixels, so the window is
  // too large above 60736.
  return AreaOf(window) > 4 * AreaOf(Around(needed));
}

// Around all the window is to show, at the size it has when that is enough.
PixelRect NewBox(const Draw& draw) {
  const PixelRect around = Around(draw.drawn);
  const std::optional<PixelRect>& window = draw.window;
  if (!window || around.width > window->width || around.height > window->height ||
      TooLarge(*window, draw.needed)) {
    return around;
  }
  // Splits the spare room evenly; the test above ensures it is not negative. Start 100 and length
  // 292 within 400 leave 108 spare, so the window starts at 46.
  const auto centred = [](long start, long length, long within) {
    return start - (within - length) / 2;
  };
  return {centred(around.x, around.width, window->width),
          centred(around.y, around.height, window->height), window->width, window->height};
}

}  // namespace

PixelRect Union(const PixelRect& a, const PixelRect& b) {
  const long left = std::min(a.x, b.x);
  const long top = std::min(a.y, b.y);
  return {left, top, std::max(Right(a), Right(b)) - left, std::max(Bottom(a), Bottom(b)) - top};
}

PixelRect BoxOf(std::span<const PixelRect> rectangles) {
  PixelRect box = rectangles.front();
  for (const PixelRect& rectangle : rectangles.subspan(1))
    box = Union(box, rectangle);
  return box;
}

PixelRect Around(const PixelRect& box) {
  const long margin_x = std::max(box.width / 2, kSideways);
  const long margin_y = std::max(box.height / 2, kUpDown);
  const auto coordinate = [](long value) {
    return std::clamp(value, kLowestCoordinate, kHighestCoordinate);
  };
  const auto size = [](long value) { return std::clamp(value, 1L, kLargestSize); };
  return {coordinate(box.x - margin_x), coordinate(box.y - margin_y),
          size(box.width + 2 * margin_x), size(box.height + 2 * margin_y)};
}

PixelRect OffScreen(const PixelRect& box) {
  return {-box.width, -box.height, box.width, box.height};
}

std::vector<PixelRect> Relative(std::span<const PixelRect> rectangles, const PixelRect& origin) {
  std::vector<PixelRect> moved(rectangles.begin(), rectangles.end());
  for (PixelRect& rectangle : moved) {
    rectangle.x -= origin.x;
    rectangle.y -= origin.y;
  }
  return moved;
}

std::optional<PixelRect> BoxToTake(const Draw& draw) {
  const std::optional<PixelRect>& window = draw.window;
  // An oversized window that fits the draw is kept until a draw starts afresh, since earlier
  // drawing may still have to stay in it.
  if (!window || !Inside(draw.needed, *window) || (draw.afresh && TooLarge(*window, draw.needed)))
    return NewBox(draw);
  return std::nullopt;
}

}  // namespace platform::overlay_box
