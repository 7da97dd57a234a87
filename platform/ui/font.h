#pragma once

#include <string>

#include "platform/ui/color.h"

namespace platform {

enum class TFontStyle : unsigned { fsBold = 1, fsItalic = 2, fsUnderline = 4, fsStrikeOut = 8 };

// A set of TFontStyle values.
class TFontStyles {
 public:
  TFontStyles() = default;
  bool Contains(TFontStyle style) const { return (bits_ & static_cast<unsigned>(style)) != 0; }
  void Include(TFontStyle style) { bits_ |= static_cast<unsigned>(style); }
  bool operator==(const TFontStyles&) const = default;

 private:
  unsigned bits_ = 0;
};

inline constexpr int DEFAULT_CHARSET = 1;

// What text is drawn in. A negative Height is the em size in pixels; a
// positive one is the line height, ascent plus descent.
class TFont {
 public:
  const std::string& Name() const { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  int Height() const { return height_; }
  void SetHeight(int height) { height_ = height; }
  TColor Color() const { return color_; }
  void SetColor(TColor color) { color_ = color; }
  int Charset() const { return charset_; }
  void SetCharset(int charset) { charset_ = charset; }
  TFontStyles Style() const { return style_; }
  void SetStyle(TFontStyles style) { style_ = style; }

  bool operator==(const TFont&) const = default;

 private:
  std::string name_ = "Tahoma";
  int height_ = -11;
  TColor color_ = clWindowText;
  int charset_ = DEFAULT_CHARSET;
  TFontStyles style_;
};

}  // namespace platform
