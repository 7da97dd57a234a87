#pragma once

// What controls paint on: a drawable of the window's visual, usually the
// window's back buffer. Internal to platform/.

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/font.h"
#include "platform/geometry.h"
#include "platform/xft_font.h"

namespace platform {

class TCanvas {
 public:
  TCanvas(Display* display, Drawable drawable, Visual* visual, Colormap colormap, FontCache& fonts);
  ~TCanvas();
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;

  // Colours are 0xRRGGBB.
  void FillRect(const TRect& rect, std::uint32_t rgb);
  void FrameRect(const TRect& rect, std::uint32_t rgb);
  void FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb);
  // Draws `text` with its top-left at (x, y): the baseline lies the font's
  // ascent below y.
  void TextOut(int x, int y, const std::string& text, const TFont& font);

  // Limits drawing to `rect` within the limits already set, until PopClip().
  void PushClip(const TRect& rect);
  void PopClip();

  const XftFontHandle& FontFor(const TFont& font) { return fonts_.Get(font); }

 private:
  unsigned long PixelOf(std::uint32_t rgb) const;
  XftColor XftColorOf(std::uint32_t rgb) const;
  void ApplyClip();

  Display* display_;
  Drawable drawable_;
  Visual* visual_;
  FontCache& fonts_;
  GC gc_;
  XftDraw* draw_;
  std::vector<TRect> clips_;
};

}  // namespace platform
