#pragma once

// A canvas over a drawable of the window's visual: core X for shapes, Xft for
// text.

#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/x11/xft_font.h"

namespace platform {

// The pixel value of a red-green-blue colour on a TrueColor visual.
unsigned long TrueColorPixel(const Visual& visual, std::uint32_t rgb);

class XftCanvas : public TCanvas {
 public:
  XftCanvas(Display* display, Drawable drawable, Visual* visual, Colormap colormap,
            FontCache& fonts);
  ~XftCanvas() override;

  void FillRect(const TRect& rect, std::uint32_t rgb) override;
  void FrameRect(const TRect& rect, std::uint32_t rgb) override;
  void FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) override;
  void TextOut(int x, int y, const std::string& text, const TFont& font) override;
  void PushClip(const TRect& rect) override;
  void PopClip() override;

 private:
  unsigned long PixelOf(std::uint32_t rgb) const { return TrueColorPixel(*visual_, rgb); }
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
