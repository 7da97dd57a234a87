#pragma once

// A canvas that keeps what is painted on it, in order, to be painted again
// onto another canvas. Two recordings that compare equal paint the same
// pixels, so a window can tell that a repaint would change nothing.

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "platform/ui/canvas.h"

namespace platform {

class RecordingCanvas : public TCanvas {
 public:
  void FillRect(const TRect& rect, std::uint32_t rgb) override;
  void FrameRect(const TRect& rect, std::uint32_t rgb) override;
  void FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) override;
  void TextOut(int x, int y, const std::string& text, const TFont& font) override;
  void PushClip(const TRect& rect) override;
  void PopClip() override;

  // Paints everything recorded onto `canvas`, in the order it came.
  void ReplayOnto(TCanvas& canvas) const;
  bool Empty() const { return steps_.empty(); }
  bool operator==(const RecordingCanvas& other) const { return steps_ == other.steps_; }

 private:
  struct Fill {
    TRect rect;
    std::uint32_t rgb;
    bool operator==(const Fill&) const = default;
  };
  struct Frame {
    TRect rect;
    std::uint32_t rgb;
    bool operator==(const Frame&) const = default;
  };
  struct Polygon {
    std::vector<TPoint> points;
    std::uint32_t rgb;
    bool operator==(const Polygon&) const = default;
  };
  struct Text {
    int x;
    int y;
    std::string text;
    TFont font;
    bool operator==(const Text&) const = default;
  };
  struct Clip {
    TRect rect;
    bool operator==(const Clip&) const = default;
  };
  struct Unclip {
    bool operator==(const Unclip&) const = default;
  };
  using Step = std::variant<Fill, Frame, Polygon, Text, Clip, Unclip>;

  std::vector<Step> steps_;
};

}  // namespace platform
