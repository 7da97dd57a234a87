#pragma once

// Fonts opened through fontconfig and Xft.

#include <X11/Xft/Xft.h>

#include <map>
#include <memory>
#include <string>
#include <tuple>

#include "platform/ui/font.h"

namespace platform {

// One opened font with the line metrics the controls lay out by: ascent and
// descent come from the face's Windows metrics (OS/2 usWinAscent and
// usWinDescent scaled to the em size, each rounded), so a line is as tall as
// the desktop the form was designed on made it. Faces without that table use
// Xft's own ascent and descent.
class XftFontHandle {
 public:
  XftFontHandle(Display* display, const TFont& font);
  ~XftFontHandle();
  XftFontHandle(const XftFontHandle&) = delete;
  XftFontHandle& operator=(const XftFontHandle&) = delete;

  XftFont* Get() const { return font_; }
  int Ascent() const { return ascent_; }
  int Descent() const { return descent_; }
  int LineHeight() const { return ascent_ + descent_; }
  int TextWidth(const std::string& utf8) const;
  // The family fontconfig matched, which differs from the request when the
  // system lacks that family.
  std::string Family() const;

 private:
  void ReadLineMetrics();

  Display* display_;
  XftFont* font_ = nullptr;
  int ascent_ = 0;
  int descent_ = 0;
};

// The fonts a window draws with, opened once each.
class FontCache {
 public:
  explicit FontCache(Display* display) : display_(display) {}
  const XftFontHandle& Get(const TFont& font);

 private:
  using Key = std::tuple<std::string, int, bool, bool>;
  Display* display_;
  std::map<Key, std::unique_ptr<XftFontHandle>> fonts_;
};

}  // namespace platform
