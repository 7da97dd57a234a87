#pragma once

// The mouse buttons held down on a window, and the capture they hold. The
// window system's side feeds it the presses and releases it receives, and
// whatever it learns of the buttons really down (an event's state, a query
// once a grab ends), and tells the window's client what it answers.

#include <initializer_list>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/ui/form_window.h"

namespace platform {

// Buttons among the three that can hold the capture: only those an event's
// state can show, so that a capture never outlives its button.
class ButtonSet {
 public:
  constexpr ButtonSet() = default;
  constexpr ButtonSet(std::initializer_list<PointerButton> buttons) {
    for (const PointerButton button : buttons)
      bits_ |= Bit(button);
  }
  static constexpr bool Captures(PointerButton button) { return Bit(button) != 0; }

  constexpr bool Has(PointerButton button) const { return (bits_ & Bit(button)) != 0; }
  constexpr bool Empty() const { return bits_ == 0; }
  constexpr void Add(PointerButton button) { bits_ |= Bit(button); }
  // The buttons in this set that `other` lacks.
  constexpr ButtonSet Without(ButtonSet other) const { return ButtonSet(bits_ & ~other.bits_); }
  constexpr void Remove(ButtonSet other) { bits_ &= ~other.bits_; }
  constexpr bool operator==(const ButtonSet&) const = default;

  static constexpr PointerButton kAll[] = {PointerButton::kLeft, PointerButton::kMiddle,
                                           PointerButton::kRight};

 private:
  explicit constexpr ButtonSet(unsigned bits) : bits_(bits) {}
  static constexpr unsigned Bit(PointerButton button) {
    switch (button) {
      case PointerButton::kLeft:
        return 1;
      case PointerButton::kMiddle:
        return 2;
      case PointerButton::kRight:
        return 4;
      default:
        return 0;
    }
  }

  unsigned bits_ = 0;
};

// One thing to tell the window's client, in the order given.
struct ButtonNotice {
  enum class Kind { kPressed, kReleased, kCaptureBegan, kCaptureEnded };
  Kind kind;
  PointerButton button = PointerButton::kOther;  // none for the capture's notices
  bool operator==(const ButtonNotice&) const = default;
};

class HeldButtons {
 public:
  using Notices = std::vector<ButtonNotice>;

  // `held` is what the event's state showed down just before it.
  Notices Press(PointerButton button, ButtonSet held);
  Notices Release(PointerButton button, ButtonSet held);
  // What the pointer's motion, or a query of the server, shows down now: a
  // held button not among them was released where the window did not see
  // it.
  Notices StillHeld(ButtonSet held);
  // None can be held any more: the window was unmapped or destroyed, or
  // another client took the pointer, and the release goes elsewhere.
  Notices ReleasedElsewhere() { return StillHeld({}); }

  bool Captured() const { return !held_.Empty(); }

 private:
  void Drop(ButtonSet dropped, Notices& notices);

  ButtonSet held_;
};

// Tells `client` the notices in order; a press and a capture's beginning
// happened at `at`.
void TellClient(FormWindowClient& client, const HeldButtons::Notices& notices, TPoint at = {});

}  // namespace platform
