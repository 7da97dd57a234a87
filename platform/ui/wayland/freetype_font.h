#pragma once

// Fonts opened through fontconfig and FreeType, for windows whose pixels we
// paint ourselves. They follow the X path's rules (platform/ui/x11/xft_font.h)
// and render glyphs as Xft does with no X resources set, so text looks and
// measures the same on both.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "platform/ui/font.h"

namespace platform {

// One glyph at device pixels: its coverage (0 none, 255 full), row by row
// with `stride` bytes a row, whose top-left lies `left` right of the pen and
// `top` above the baseline; the pen then moves `advance` right.
struct FreeTypeGlyph {
  int width = 0;
  int height = 0;
  int stride = 0;
  int left = 0;
  int top = 0;
  int advance = 0;
  std::vector<std::uint8_t> coverage;
};

// The code points of UTF-8 text, up to the first malformed sequence.
std::vector<char32_t> DecodeUtf8(const std::string& utf8);

// A font opened for a device scale: glyphs come from the face at the em size
// times `scale`, while ascent, descent and widths are those the face has at
// scale 1, in logical pixels, so layout does not change with the scale.
class FreeTypeFont {
 public:
  explicit FreeTypeFont(const TFont& font, double scale = 1);
  ~FreeTypeFont();
  FreeTypeFont(const FreeTypeFont&) = delete;
  FreeTypeFont& operator=(const FreeTypeFont&) = delete;

  double Scale() const { return scale_; }
  int Ascent() const;
  int Descent() const;
  int LineHeight() const { return Ascent() + Descent(); }
  int TextWidth(const std::string& utf8) const;
  // The family fontconfig matched, which differs from the request when the
  // system lacks that family.
  std::string Family() const;
  // The glyph drawing `code_point` at device pixels, rendered once.
  const FreeTypeGlyph& Glyph(char32_t code_point) const;

  class Face;

 private:
  std::unique_ptr<Face> logical_;
  // The face at device pixels, when the scale is not 1.
  std::unique_ptr<Face> device_;
  double scale_;
};

// The fonts a window draws with at one device scale, opened once each.
class FreeTypeFontCache {
 public:
  explicit FreeTypeFontCache(double scale = 1) : scale_(scale) {}
  double Scale() const { return scale_; }
  const FreeTypeFont& Get(const TFont& font);

 private:
  using Key = std::tuple<std::string, int, bool, bool>;
  double scale_;
  std::map<Key, std::unique_ptr<FreeTypeFont>> fonts_;
};

// The fonts every window draws with at one device scale, kept for the whole
// run: a window opened when the program may open no more files (an error
// box saying so) still draws with the fonts opened before.
FreeTypeFontCache& SharedFreeTypeFonts(double scale);

}  // namespace platform
