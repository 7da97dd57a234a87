/*
 * Turns button events into an ordered list of notices, which TellClient then delivers to the form.
 * Each event first reconciles held_ with the buttons reported down, so a release the window missed
 * is told before anything new. The capture lasts from the first held button to the last.
 */
#include "platform/ui/held_buttons.h"

namespace platform {
namespace {

bool IsWheel(PointerButton button) {
  return button == PointerButton::kWheelUp || button == PointerButton::kWheelDown ||
         button == PointerButton::kWheelLeft || button == PointerButton::kWheelRight;
}

}  // namespace

HeldButtons::Notices HeldButtons::Press(PointerButton button, ButtonSet held) {
  Notices notices = StillHeld(held);
  if (ButtonSet::Captures(button)) {
    // Taken before the button is added: a second button joins the running capture without
    // beginning another.
    const bool began = held_.Empty();
    held_.Add(button);
    if (began)
      notices.push_back({ButtonNotice::Kind::kCaptureBegan});
  }
  notices.push_back({ButtonNotice::Kind::kPressed, button});
  return notices;
}

HeldButtons::Notices HeldButtons::Release(PointerButton button, ButtonSet held) {
  Notices notices = StillHeld(held);
  // A wheel step is complete with its press, so its release is not passed on.
  if (IsWheel(button))
    return notices;
  if (!ButtonSet::Captures(button)) {
    notices.push_back({ButtonNotice::Kind::kReleased, button});
  } else if (held_.Has(button)) {
    Drop({button}, notices);
  }
  return notices;
}

HeldButtons::Notices HeldButtons::StillHeld(ButtonSet held) {
  Notices notices;
  // With left and right held and only right reported down, left is dropped and the capture goes
  // on.
  Drop(held_.Without(held), notices);
  return notices;
}

// As if the releases of `dropped` had come, in the buttons' order.
void HeldButtons::Drop(ButtonSet dropped, Notices& notices) {
  if (dropped.Empty())
    return;
  held_.Remove(dropped);
  for (const PointerButton button : ButtonSet::kAll) {
    if (dropped.Has(button))
      notices.push_back({ButtonNotice::Kind::kReleased, button});
  }
  if (held_.Empty())
    notices.push_back({ButtonNotice::Kind::kCaptureEnded});
}

void TellClient(FormWindowClient& client, const HeldButtons::Notices& notices, TPoint at) {
  for (const ButtonNotice& notice : notices) {
    switch (notice.kind) {
      case ButtonNotice::Kind::kPressed:
        client.PointerPressed(notice.button, at);
        break;
      case ButtonNotice::Kind::kReleased:
        client.PointerReleased(notice.button);
        break;
      case ButtonNotice::Kind::kCaptureBegan:
        client.CaptureBegan(at);
        break;
      case ButtonNotice::Kind::kCaptureEnded:
        client.CaptureEnded();
        break;
    }
  }
}

}  // namespace platform
