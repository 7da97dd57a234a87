/*
 * Paints a button and turns pointer positions and left-button changes into clicks. A click needs
 * both the press and the release inside the area, and changed_ runs when the held state changes or
 * the pointer crosses the edge during a hold.
 */
#include "platform/ui/wayland/surface_push_button.h"

#include <cstdint>

namespace platform {
namespace {

constexpr std::uint32_t kFaceColor = 0xE1E1E1;
constexpr std::uint32_t kSunkenColor = 0xCCE4F7;
constexpr std::uint32_t kBorderColor = 0x0078D7;

}  // namespace

SurfacePushButton::SurfacePushButton(const TRect& area, std::string label,
                                     std::function<void()> changed, std::function<void()> clicked)
    : area_(area),
      label_(std::move(label)),
      changed_(std::move(changed)),
      clicked_(std::move(clicked)) {}

void SurfacePushButton::Paint(TCanvas& canvas, const TFont& font, TPoint label_corner) const {
  canvas.FillRect(area_, Sunken() ? kSunkenColor : kFaceColor);
  canvas.FrameRect(area_, kBorderColor);
  canvas.TextOut(label_corner.x, label_corner.y, label_, font);
}

void SurfacePushButton::PointerAt(std::optional<TPoint> point) {
  const bool inside = point.has_value() && area_.Contains(*point);
  if (inside == pointer_inside_)
    return;
  pointer_inside_ = inside;
  if (down_)
    changed_();
}

void SurfacePushButton::LeftButtonChanged(bool pressed) {
  if (pressed) {
    // A press begun outside is ignored, so dragging in and letting go does not click.
    if (pointer_inside_ && !down_)
      SetDown(true);
    return;
  }
  if (!down_)
    return;
  // The button is up again before clicked_ runs; a release outside ends the press without a click.
  SetDown(false);
  if (pointer_inside_)
    clicked_();
}

void SurfacePushButton::SetDown(bool down) {
  down_ = down;
  changed_();
}

}  // namespace platform
