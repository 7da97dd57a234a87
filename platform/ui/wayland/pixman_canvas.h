#pragma once

// A canvas over pixels we hand to the compositor ourselves: shapes and text
// drawn with pixman, the library the X server's Render is built on, so that
// at scale 1 every pixel comes out as the X path's XftCanvas paints it.

#include <pixman.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/ui/canvas.h"
#include "platform/ui/wayland/freetype_font.h"

namespace platform {

// The device pixels a logical rectangle covers at `scale`: each edge rounded
// on its own, so rectangles that meet in logical pixels meet in device pixels.
TRect DeviceRect(const TRect& logical, double scale);

// Draws onto `image` (x8r8g8b8, or premultiplied a8r8g8b8), which it does not
// own. Everything it is given is in logical pixels; it paints device pixels
// at the scale of `fonts`.
class PixmanCanvas : public TCanvas {
 public:
  PixmanCanvas(pixman_image_t* image, FreeTypeFontCache& fonts);

  void FillRect(const TRect& rect, std::uint32_t rgb) override;
  void FrameRect(const TRect& rect, std::uint32_t rgb) override;
  void FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) override;
  void TextOut(int x, int y, const std::string& text, const TFont& font) override;
  void PushClip(const TRect& rect) override;
  void PopClip() override;

 private:
  // Fills device pixels, within the clip.
  void FillDevice(const TRect& device, std::uint32_t rgb);
  TRect DeviceClip() const;
  void CompositeGlyphs(const std::vector<const FreeTypeGlyph*>& glyphs, int pen_x, int baseline,
                       std::uint32_t rgb);

  pixman_image_t* image_;
  FreeTypeFontCache& fonts_;
  double scale_;
  std::vector<TRect> clips_;
};

}  // namespace platform
