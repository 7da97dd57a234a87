#pragma once

// A push button painted on part of its parent's surface and hit-tested
// there: the parent hands on the pointer's position and left-button changes
// in its surface's coordinates.

#include <functional>
#include <optional>
#include <string>

#include "platform/core/geometry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"

namespace platform {

// The button's face: filled, pressed in or not, framed, with its label.
void PaintPushButtonFace(TCanvas& canvas, const TRect& area, bool sunken, const std::string& label,
                         const TFont& font, TPoint label_corner);

class PushButton {
 public:
  // `changed` asks the parent to paint again; `clicked` follows a left press
  // on the button released over it.
  PushButton(const TRect& area, std::string label, std::function<void()> changed,
             std::function<void()> clicked);

  // Drawn pressed in while held down with the pointer over it.
  bool Sunken() const { return down_ && pointer_inside_; }
  void Paint(TCanvas& canvas, const TFont& font, TPoint label_corner) const;

  // Where the pointer is on the parent's surface; nullopt once it has left.
  void PointerAt(std::optional<TPoint> point);
  void LeftButtonChanged(bool pressed);

 private:
  void SetDown(bool down);

  TRect area_;
  std::string label_;
  std::function<void()> changed_;
  std::function<void()> clicked_;
  bool down_ = false;
  bool pointer_inside_ = false;
};

}  // namespace platform
