/*
 * Paints rectangles, polygons and text given in logical pixels onto a pixman image, turning them
 * into device pixels on the way. Shapes are cut into device rectangles that all go through
 * FillDevice, while text gathers its glyphs into a mask and composites the colour through it. Both
 * paths ask DeviceClip for their limits, which are the image's bounds narrowed by the top of the
 * clip stack. The scale is taken from the font cache at construction, so glyphs and shapes share
 * one scale.
 */
#include "platform/ui/wayland/pixman_canvas.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace platform {
namespace {

using UniqueImage = std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)>;

// Polygons are sampled where the X server samples them, at the pixel's
// integer coordinates, so that at scale 1 the same pixels are filled.
constexpr double kSampleOffset = 0;

// Multiplying by 257 widens 8 bits to 16 evenly: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
pixman_color_t PixmanColor(std::uint32_t rgb) {
  return {static_cast<std::uint16_t>(((rgb >> 16) & 0xFF) * 257),
          static_cast<std::uint16_t>(((rgb >> 8) & 0xFF) * 257),
          static_cast<std::uint16_t>((rgb & 0xFF) * 257), 0xFFFF};
}

// Rectangles that do not overlap give a result whose right or bottom does not exceed its left or
// top, so the drawing code tests it with Empty() before use.
TRect Intersection(const TRect& a, const TRect& b) {
  return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
          std::min(a.bottom, b.bottom)};
}

int Round(double value) {
  return static_cast<int>(std::lround(value));
}

struct DevicePoint {
  double x;
  double y;
};

// Where the polygon's edges cross the horizontal line at `y`, left to right.
std::vector<double> Crossings(const std::vector<DevicePoint>& corners, double y) {
  std::vector<double> crossings;
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const DevicePoint& a = corners[i];
    const DevicePoint& b = corners[(i + 1) % corners.size()];
    // An edge holds its upper end but not its lower one, so a corner where the outline carries on
    // downward counts once, not twice. A horizontal edge is skipped too, which keeps the division
    // below from dividing by zero.
    if (y < std::min(a.y, b.y) || y >= std::max(a.y, b.y))
      continue;
    // An edge from (0, 0) to (10, 4) crosses y = 1 at 0 + 1 * 10 / 4 = 2.5.
    crossings.push_back(a.x + (y - a.y) * (b.x - a.x) / (b.y - a.y));
  }
  std::sort(crossings.begin(), crossings.end());
  return crossings;
}

}  // namespace

// At scale 1.5, logical 0 to 1 becomes 0 to 2 and 1 to 2 becomes 2 to 3: the widths differ, but
// the shared edge stays shared.
TRect DeviceRect(const TRect& logical, double scale) {
  return {Round(logical.left * scale), Round(logical.top * scale), Round(logical.right * scale),
          Round(logical.bottom * scale)};
}

PixmanCanvas::PixmanCanvas(pixman_image_t* image, FreeTypeFontCache& fonts)
    : image_(image), fonts_(fonts), scale_(fonts.Scale()) {}

// Only the last clip is needed, since PushClip has already narrowed it by those beneath.
TRect PixmanCanvas::DeviceClip() const {
  const TRect bounds{0, 0, pixman_image_get_width(image_), pixman_image_get_height(image_)};
  return clips_.empty() ? bounds : Intersection(bounds, DeviceRect(clips_.back(), scale_));
}

void PixmanCanvas::FillDevice(const TRect& device, std::uint32_t rgb) {
  const TRect box = Intersection(device, DeviceClip());
  if (box.Empty())
    return;
  const pixman_color_t color = PixmanColor(rgb);
  const pixman_box32_t pixman_box{box.left, box.top, box.right, box.bottom};
  pixman_image_fill_boxes(PIXMAN_OP_SRC, image_, &color, 1, &pixman_box);
}

void PixmanCanvas::FillRect(const TRect& rect, std::uint32_t rgb) {
  if (!rect.Empty())
    FillDevice(DeviceRect(rect, scale_), rgb);
}

void PixmanCanvas::FrameRect(const TRect& rect, std::uint32_t rgb) {
  // The X path outlines a one-pixel rectangle as a rectangle of no size,
  // which the server leaves undrawn.
  if (rect.Empty() || (rect.Width() == 1 && rect.Height() == 1))
    return;
  const TRect outer = DeviceRect(rect, scale_);
  // The border's thickness comes from rounding the inset rectangle, not from rounding the scale.
  // At 1.5, a side from 0 to 10 has outer edges 0 and 15 and inner edges 2 and 14, so the border
  // is 2 pixels on the left and 1 on the right.
  const TRect inner =
      DeviceRect({rect.left + 1, rect.top + 1, rect.right - 1, rect.bottom - 1}, scale_);
  // Nothing is left inside, as when the rectangle is two logical pixels wide and its inset edges
  // meet, so the whole of it is border.
  if (inner.Empty()) {
    FillDevice(outer, rgb);
    return;
  }
  // The top and bottom strips take the corners and the side strips fit between them, so no pixel
  // is filled twice.
  FillDevice({outer.left, outer.top, outer.right, inner.top}, rgb);
  FillDevice({outer.left, inner.bottom, outer.right, outer.bottom}, rgb);
  FillDevice({outer.left, inner.top, inner.left, inner.bottom}, rgb);
  FillDevice({inner.right, inner.top, outer.right, inner.bottom}, rgb);
}

void PixmanCanvas::FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) {
  if (points.size() < 3)
    return;
  std::vector<DevicePoint> corners;
  double top = points.front().y * scale_;
  double bottom = top;
  for (const TPoint& point : points) {
    corners.push_back({point.x * scale_, point.y * scale_});
    top = std::min(top, corners.back().y);
    bottom = std::max(bottom, corners.back().y);
  }
  // Rounding both ends up keeps the rows whose sample lies from top up to but not at bottom: 1.2
  // to 3 gives row 2 alone.
  const int first_row = static_cast<int>(std::ceil(top - kSampleOffset));
  const int end_row = static_cast<int>(std::ceil(bottom - kSampleOffset));
  for (int row = first_row; row < end_row; ++row) {
    const std::vector<double> crossings = Crossings(corners, row + kSampleOffset);
    // Crossings are taken in pairs and filled between, the even-odd rule, so an area the outline
    // encloses twice stays unpainted. Crossings at 2.5 and 6 fill pixels 3, 4 and 5.
    for (std::size_t i = 0; i + 1 < crossings.size(); i += 2) {
      const int left = static_cast<int>(std::ceil(crossings[i] - kSampleOffset));
      const int right = static_cast<int>(std::ceil(crossings[i + 1] - kSampleOffset));
      FillDevice({left, row, right, row + 1}, rgb);
    }
  }
}

void PixmanCanvas::TextOut(int x, int y, const std::string& text, const TFont& font) {
  const FreeTypeFont& face = fonts_.Get(font);
  // The pointers are held while later glyphs are looked up, so a glyph must stay where it is once
  // Glyph has returned it.
  std::vector<const FreeTypeGlyph*> glyphs;
  for (char32_t code_point : DecodeUtf8(text))
    glyphs.push_back(&face.Glyph(code_point));
  const std::uint32_t rgb = ColorToRGB(font.Color());
  // The given y is the top of the line, so the logical ascent is added before scaling.
  const int baseline = y + face.Ascent();
  CompositeGlyphs(glyphs, Round(x * scale_), Round(baseline * scale_), rgb);
  const TFontStyles style = font.Style();
  const int width = face.TextWidth(text);
  if (style.Contains(TFontStyle::fsUnderline))
    FillRect(TRect::FromSize(x, baseline + 1, width, 1), rgb);
  if (style.Contains(TFontStyle::fsStrikeOut))
    FillRect(TRect::FromSize(x, baseline - face.Ascent() / 3, width, 1), rgb);
}

// As Render draws a string: the glyphs' coverage added up into one mask,
// then the colour through that mask over the pixels.
void PixmanCanvas::CompositeGlyphs(const std::vector<const FreeTypeGlyph*>& glyphs, int pen_x,
                                   int baseline, std::uint32_t rgb) {
  // The first pass finds the box around all the glyphs. It starts empty at the pen, so text
  // without ink, such as spaces, stops at the return below.
  TRect extent{pen_x, baseline, pen_x, baseline};
  int pen = pen_x;
  for (const FreeTypeGlyph* glyph : glyphs) {
    const TRect box =
        TRect::FromSize(pen + glyph->left, baseline - glyph->top, glyph->width, glyph->height);
    if (!box.Empty())
      extent = {std::min(extent.left, box.left), std::min(extent.top, box.top),
                std::max(extent.right, box.right), std::max(extent.bottom, box.bottom)};
    pen += glyph->advance;
  }
  const TRect target = Intersection(extent, DeviceClip());
  if (target.Empty())
    return;
  // Given no bits, pixman allocates the mask and zeroes it. The mask covers the whole extent, not
  // just the clipped part, so the glyphs can be placed without clipping them.
  UniqueImage mask(pixman_image_create_bits(PIXMAN_a8, extent.Width(), extent.Height(), nullptr, 0),
                   &pixman_image_unref);
  pen = pen_x;
  for (const FreeTypeGlyph* glyph : glyphs) {
    if (glyph->width > 0 && glyph->height > 0) {
      // This wraps the glyph's own bytes without copying them, and they are only read here despite
      // the cast. Pixman needs the stride to be a multiple of four bytes.
      UniqueImage coverage(
          pixman_image_create_bits(
              PIXMAN_a8, glyph->width, glyph->height,
              reinterpret_cast<std::uint32_t*>(const_cast<std::uint8_t*>(glyph->coverage.data())),
              glyph->stride),
          &pixman_image_unref);
      // The sum saturates, so overlapping coverages of 200 and 100 give 255 and do not wrap round.
      pixman_image_composite32(PIXMAN_OP_ADD, coverage.get(), nullptr, mask.get(), 0, 0, 0, 0,
                               pen + glyph->left - extent.left, baseline - glyph->top - extent.top,
                               glyph->width, glyph->height);
    }
    pen += glyph->advance;
  }
  const pixman_color_t color = PixmanColor(rgb);
  UniqueImage source(pixman_image_create_solid_fill(&color), &pixman_image_unref);
  // The mask offset skips what the clip cut away: with the extent starting at 10 and the target at
  // 14, reading starts at mask column 4.
  pixman_image_composite32(PIXMAN_OP_OVER, source.get(), mask.get(), image_, 0, 0,
                           target.left - extent.left, target.top - extent.top, target.left,
                           target.top, target.Width(), target.Height());
}

void PixmanCanvas::PushClip(const TRect& rect) {
  // Clips are kept in logical pixels, each narrowed by the one beneath, so a nested clip can only
  // shrink the area and popping it restores the outer one.
  clips_.push_back(clips_.empty() ? rect : Intersection(rect, clips_.back()));
}

void PixmanCanvas::PopClip() {
  if (!clips_.empty())
    clips_.pop_back();
}

}  // namespace platform
