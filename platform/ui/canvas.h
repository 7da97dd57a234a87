#pragma once

// What controls paint on: usually the form window's back buffer.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/ui/font.h"

namespace platform {

class TCanvas {
 public:
  TCanvas() = default;
  TCanvas(const TCanvas&) = delete;
  TCanvas& operator=(const TCanvas&) = delete;
  virtual ~TCanvas() = default;

  // Colours are 0xRRGGBB.
  virtual void FillRect(const TRect& rect, std::uint32_t rgb) = 0;
  virtual void FrameRect(const TRect& rect, std::uint32_t rgb) = 0;
  virtual void FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) = 0;
  // Draws `text` with its top-left at (x, y): the baseline lies the font's
  // ascent below y.
  virtual void TextOut(int x, int y, const std::string& text, const TFont& font) = 0;

  // Limits drawing to `rect` within the limits already set, until PopClip().
  virtual void PushClip(const TRect& rect) = 0;
  virtual void PopClip() = 0;
};

}  // namespace platform
