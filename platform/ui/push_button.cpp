/*
 * Turns pointer positions and left-button changes into presses and clicks. The two inputs each
 * keep one flag, the sunken look is drawn from both, and the parent hears through its callbacks
 * when to repaint and when a click is complete.
 */
#include "platform/ui/push_button.h"

#include <cstdint>

namespace platform {
namespace {

constexpr std::uint32_t kFaceColor = 0xE1E1E1;
constexpr std::uint32_t kSunkenColor = 0xCCE4F7;
constexpr std::uint32_t kBorderColor = 0x0078D7;

}  // namespace

PushButton::PushButton(const TRect& area, std::string label, std::function<void()> changed,
                       std::function<void()> clicked)
    : area_(area),
      label_(std::move(label)),
      changed_(std::move(changed)),
      clicked_(std::move(clicked)) {}

void PaintPushButtonFace(TCanvas& canvas, const TRect& area, bool sunken, const std::string& label,
                         const TFont& font, TPoint label_corner) {
  canvas.FillRect(area, sunken ? kSunkenColor : kFaceColor);
  canvas.FrameRect(area, kBorderColor);
  canvas.TextOut(label_corner.x, label_corner.y, label, font);
}

void PushButton::Paint(TCanvas& canvas, const TFont& font, TPoint label_corner) const {
  PaintPushButtonFace(canvas, area_, Sunken(), label_, font, label_corner);
}

void PushButton::PointerAt(std::optional<TPoint> point) {
  const bool inside = point.has_value() && area_.Contains(*point);
  if (inside == pointer_inside_)
    return;
  pointer_inside_ = inside;
  // With the button up, crossing the edge changes nothing that is drawn.
  if (down_)
    changed_();
}

void PushButton::LeftButtonChanged(bool pressed) {
  if (pressed) {
    // The pointer must have been reported inside before the press, or the press is ignored.
    if (pointer_inside_ && !down_)
      SetDown(true);
    return;
  }
  if (!down_)
    return;
  SetDown(false);
  // Dragging off before the release cancels the click; down_ is already false when clicked_ runs.
  if (pointer_inside_)
    clicked_();
}

void PushButton::SetDown(bool down) {
  down_ = down;
  changed_();
}

}  // namespace platform
