/*
 * Opens fonts by name, pixel size, weight and slant, and works out the line metrics that text is
 * placed by. A handle may open its font twice, because the em size that gives a wanted line height
 * is known only after measuring a first try. The cache keeps each handle, so later requests for
 * the same face skip that work.
 */
#include "platform/ui/x11/xft_font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <cmath>
#include <stdexcept>

#include "platform/ui/designed_font.h"

namespace platform {
namespace {

XftFont* OpenFont(Display* display, const TFont& font, double em_pixels) {
  const TFontStyles style = font.Style();
  const int weight = style.Contains(TFontStyle::fsBold) ? XFT_WEIGHT_BOLD : XFT_WEIGHT_MEDIUM;
  const int slant = style.Contains(TFontStyle::fsItalic) ? XFT_SLANT_ITALIC : XFT_SLANT_ROMAN;
  return XftFontOpen(display, DefaultScreen(display), XFT_FAMILY, XftTypeString,
                     font.Name().c_str(), XFT_PIXEL_SIZE, XftTypeDouble, em_pixels, XFT_WEIGHT,
                     XftTypeInteger, weight, XFT_SLANT, XftTypeInteger, slant, nullptr);
}

// Stays 0 when the matched pattern has no pixel size.
double PixelSize(XftFont* font) {
  double size = 0;
  XftPatternGetDouble(font->pattern, XFT_PIXEL_SIZE, 0, &size);
  return size;
}

}  // namespace

XftFontHandle::XftFontHandle(Display* display, const TFont& font) : display_(display) {
  MakeDesignedFontAvailable();
  // A negative height is the em size in pixels, and zero stands for an em of 11.
  const int height = font.Height() == 0 ? -11 : font.Height();
  const double requested = std::abs(height);
  font_ = OpenFont(display, font, requested);
  if (font_ == nullptr)
    throw std::runtime_error("Cannot open font " + font.Name());
  ReadLineMetrics();
  // A positive height is the line height: open again at the em size that gives it.
  if (height > 0 && LineHeight() != height && LineHeight() > 0) {
    XftFontClose(display_, font_);
    // Line height grows with em size: if 16 was asked for and an em of 16 gives a line of 20, the
    // second try uses 16 * 16 / 20 = 12.8.
    font_ = OpenFont(display, font, requested * requested / LineHeight());
    if (font_ == nullptr)
      throw std::runtime_error("Cannot open font " + font.Name());
    ReadLineMetrics();
  }
}

XftFontHandle::~XftFontHandle() {
  XftFontClose(display_, font_);
}

void XftFontHandle::ReadLineMetrics() {
  // Xft's values are set first and remain if the face or its table cannot be used.
  ascent_ = font_->ascent;
  descent_ = font_->descent;
  FT_Face face = XftLockFace(font_);
  if (face == nullptr)
    return;
  const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
  if (os2 != nullptr && face->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
    // Converts font units to pixels: at 2048 units per em and 11 pixels, an ascent of 1854 gives
    // 9.96, rounded to 10.
    const double scale = PixelSize(font_) / face->units_per_EM;
    ascent_ = static_cast<int>(std::lround(os2->usWinAscent * scale));
    descent_ = static_cast<int>(std::lround(os2->usWinDescent * scale));
  }
  XftUnlockFace(font_);
}

int XftFontHandle::TextWidth(const std::string& utf8) const {
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display_, font_, reinterpret_cast<const FcChar8*>(utf8.data()),
                     static_cast<int>(utf8.size()), &extents);
  // This is the advance, not the inked width, so trailing spaces count.
  return extents.xOff;
}

std::string XftFontHandle::Family() const {
  FcChar8* family = nullptr;
  if (FcPatternGetString(font_->pattern, FC_FAMILY, 0, &family) != FcResultMatch)
    return {};
  return reinterpret_cast<const char*>(family);
}

// Colour, underline and strike-out are not in the key, since they do not change the opened font.
// If opening throws, the slot stays null and the next call tries again. References stay valid as
// long as the cache.
const XftFontHandle& FontCache::Get(const TFont& font) {
  const TFontStyles style = font.Style();
  Key key{font.Name(), font.Height(), style.Contains(TFontStyle::fsBold),
          style.Contains(TFontStyle::fsItalic)};
  auto& slot = fonts_[key];
  if (!slot)
    slot = std::make_unique<XftFontHandle>(display_, font);
  return *slot;
}

}  // namespace platform
