/*
 * Draws shapes with a core X graphics context and text with an Xft draw object, both on the same
 * drawable. Colours arrive as 0xRRGGBB and become pixel values through the visual's channel masks.
 * Each clip pushed is cut to the one below it, so the top of the stack is the whole clip in force.
 * Both drawing paths keep a clip of their own and have to be updated together.
 */
#include "platform/ui/x11/xft_canvas.h"

#include <algorithm>
#include <bit>

namespace platform {
namespace {

// Places an 8-bit channel into a TrueColor mask.
unsigned long Channel(std::uint32_t value, unsigned long mask) {
  if (mask == 0)
    return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::popcount(mask);
  // With mask 0xF800 the shift is 11 and there are 5 bits, so 0xFF becomes 31 and lands as 0xF800.
  const unsigned long scaled = bits >= 8 ? value << (bits - 8) : value >> (8 - bits);
  return (scaled << shift) & mask;
}

}  // namespace

unsigned long TrueColorPixel(const Visual& visual, std::uint32_t rgb) {
  return Channel((rgb >> 16) & 0xFF, visual.red_mask) |
         Channel((rgb >> 8) & 0xFF, visual.green_mask) | Channel(rgb & 0xFF, visual.blue_mask);
}

XftCanvas::XftCanvas(Display* display, Drawable drawable, Visual* visual, Colormap colormap,
                     FontCache& fonts)
    : display_(display),
      drawable_(drawable),
      visual_(visual),
      fonts_(fonts),
      gc_(XCreateGC(display, drawable, 0, nullptr)),
      draw_(XftDrawCreate(display, drawable, visual, colormap)) {}

// The drawable belongs to the caller and is not freed here.
XftCanvas::~XftCanvas() {
  XftDrawDestroy(draw_);
  XFreeGC(display_, gc_);
}

XftColor XftCanvas::XftColorOf(std::uint32_t rgb) const {
  XftColor color{};
  color.pixel = PixelOf(rgb);
  // Multiplying by 257 repeats the byte in both halves of 16 bits: 0xFF gives 0xFFFF and 0x80
  // gives 0x8080.
  color.color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 257);
  color.color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 257);
  color.color.blue = static_cast<unsigned short>((rgb & 0xFF) * 257);
  color.color.alpha = 0xFFFF;
  return color;
}

void XftCanvas::FillRect(const TRect& rect, std::uint32_t rgb) {
  if (rect.Empty())
    return;
  XSetForeground(display_, gc_, PixelOf(rgb));
  XFillRectangle(display_, drawable_, gc_, rect.left, rect.top, static_cast<unsigned>(rect.Width()),
                 static_cast<unsigned>(rect.Height()));
}

void XftCanvas::FrameRect(const TRect& rect, std::uint32_t rgb) {
  if (rect.Empty())
    return;
  XSetForeground(display_, gc_, PixelOf(rgb));
  // XDrawRectangle covers one pixel more than the size it is given. A rect 10 wide passes 9, which
  // keeps the right edge inside the rect.
  XDrawRectangle(display_, drawable_, gc_, rect.left, rect.top,
                 static_cast<unsigned>(rect.Width() - 1), static_cast<unsigned>(rect.Height() - 1));
}

void XftCanvas::FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) {
  std::vector<XPoint> corners;
  corners.reserve(points.size());
  for (const TPoint& point : points) {
    corners.push_back({static_cast<short>(point.x), static_cast<short>(point.y)});
  }
  XSetForeground(display_, gc_, PixelOf(rgb));
  // Convex is a promise to the server: the corners must form a convex outline, or the result is
  // undefined.
  XFillPolygon(display_, drawable_, gc_, corners.data(), static_cast<int>(corners.size()), Convex,
               CoordModeOrigin);
}

void XftCanvas::TextOut(int x, int y, const std::string& text, const TFont& font) {
  const XftFontHandle& handle = fonts_.Get(font);
  XftColor color = XftColorOf(ColorToRGB(font.Color()));
  // The caller's y is the top of the line, while Xft draws from the baseline. With y 20 and an
  // ascent of 12 the baseline is 32, the underline 33 and the strike-out 28.
  const int baseline = y + handle.Ascent();
  XftDrawStringUtf8(draw_, &color, handle.Get(), x, baseline,
                    reinterpret_cast<const FcChar8*>(text.data()), static_cast<int>(text.size()));
  const TFontStyles style = font.Style();
  const int width = handle.TextWidth(text);
  if (style.Contains(TFontStyle::fsUnderline)) {
    FillRect(TRect::FromSize(x, baseline + 1, width, 1), ColorToRGB(font.Color()));
  }
  if (style.Contains(TFontStyle::fsStrikeOut)) {
    FillRect(TRect::FromSize(x, baseline - handle.Ascent() / 3, width, 1),
             ColorToRGB(font.Color()));
  }
}

// A clip can only narrow: pushing 50 to 150 inside 0 to 100 leaves 50 to 100. Rects that do not
// meet leave an empty clip, under which nothing is drawn.
void XftCanvas::PushClip(const TRect& rect) {
  TRect clip = rect;
  if (!clips_.empty()) {
    const TRect& outer = clips_.back();
    clip = {std::max(clip.left, outer.left), std::max(clip.top, outer.top),
            std::min(clip.right, outer.right), std::min(clip.bottom, outer.bottom)};
  }
  clips_.push_back(clip);
  ApplyClip();
}

// Popping an empty stack leaves drawing unclipped.
void XftCanvas::PopClip() {
  if (!clips_.empty())
    clips_.pop_back();
  ApplyClip();
}

void XftCanvas::ApplyClip() {
  if (clips_.empty()) {
    XSetClipMask(display_, gc_, None);
    XftDrawSetClip(draw_, nullptr);
    return;
  }
  const TRect& rect = clips_.back();
  // An inverted rect would wrap to a huge unsigned size, so an empty one is sent as zero by zero.
  XRectangle clip{static_cast<short>(rect.left), static_cast<short>(rect.top),
                  static_cast<unsigned short>(rect.Empty() ? 0 : rect.Width()),
                  static_cast<unsigned short>(rect.Empty() ? 0 : rect.Height())};
  XSetClipRectangles(display_, gc_, 0, 0, &clip, 1, Unsorted);
  XftDrawSetClipRectangles(draw_, 0, 0, &clip, 1);
}

}  // namespace platform
