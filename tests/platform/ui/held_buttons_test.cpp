// The held buttons' rules, fed the events a window receives and what the
// server shows of the buttons: no display.
#include "platform/ui/held_buttons.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace uitest {
namespace {

using platform::ButtonNotice;
using platform::ButtonSet;
using platform::HeldButtons;
using platform::PointerButton;

// Short names keep the tables below readable. Being constexpr, they also serve as case labels in
// Name.
constexpr PointerButton kLeft = PointerButton::kLeft;
constexpr PointerButton kMiddle = PointerButton::kMiddle;
constexpr PointerButton kRight = PointerButton::kRight;
constexpr PointerButton kWheelUp = PointerButton::kWheelUp;
constexpr PointerButton kOther = PointerButton::kOther;

// What the window learns: a press or a release with the buttons its state
// showed down; the buttons the pointer's motion or a query shows down now;
// or that every release goes elsewhere from now on.
struct Event {
  enum class Kind { kPress, kRelease, kStillHeld, kReleasedElsewhere } kind;
  // Stays at this value for the two kinds that concern no single button; Feed does not pass it on
  // for them.
  PointerButton button = PointerButton::kOther;
  ButtonSet held;
};

// The set is the state just before the event, as X reports it, so the button being pressed is not
// in it: a right press while left is down is Press(kRight, {kLeft}). The empty default suits a
// first press.
Event Press(PointerButton button, ButtonSet held = {}) {
  return {Event::Kind::kPress, button, held};
}
// The state before a release still shows the button itself down, hence Release(kLeft, {kLeft}).
// There is no default, so each case spells the set out.
Event Release(PointerButton button, ButtonSet held) {
  return {Event::Kind::kRelease, button, held};
}
// Here the set is what is down now. A held button missing from it counts as released: after
// Press(kLeft), StillHeld({}) yields "released left" and "capture ended".
Event StillHeld(ButtonSet held) {
  return {Event::Kind::kStillHeld, PointerButton::kOther, held};
}
Event ReleasedElsewhere() {
  return {Event::Kind::kReleasedElsewhere, PointerButton::kOther, {}};
}

// Any button without a case of its own reads as "other", so the tables cannot tell such buttons
// apart.
std::string Name(PointerButton button) {
  switch (button) {
    case kLeft:
      return "left";
    case kMiddle:
      return "middle";
    case kRight:
      return "right";
    case kWheelUp:
      return "wheel up";
    default:
      return "other";
  }
}

// Turns a notice into the text the tables list. The capture notices leave out the button, since
// one capture may span several.
std::string Describe(const ButtonNotice& notice) {
  switch (notice.kind) {
    case ButtonNotice::Kind::kPressed:
      return "pressed " + Name(notice.button);
    case ButtonNotice::Kind::kReleased:
      return "released " + Name(notice.button);
    case ButtonNotice::Kind::kCaptureBegan:
      return "capture began";
    case ButtonNotice::Kind::kCaptureEnded:
      return "capture ended";
  }
  // Reached only by a kind outside the enumeration. No table expects this text, so such a notice
  // fails the case.
  return "?";
}

// One event makes one call, which may return several notices, or none: a first left press gives
// "capture began" and then "pressed left".
HeldButtons::Notices Feed(HeldButtons& buttons, const Event& event) {
  switch (event.kind) {
    case Event::Kind::kPress:
      return buttons.Press(event.button, event.held);
    case Event::Kind::kRelease:
      return buttons.Release(event.button, event.held);
    case Event::Kind::kStillHeld:
      return buttons.StillHeld(event.held);
    case Event::Kind::kReleasedElsewhere:
      return buttons.ReleasedElsewhere();
  }
  return {};
}

struct HeldButtonsCase {
  const char* name;
  std::vector<Event> events;
  // The notices of all the events in one flat list. It fixes their order but not which event
  // brought each of them.
  std::vector<std::string> told;
  // Has to agree with the list above: true only where its last capture notice is "capture began".
  bool captured_after;
  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const HeldButtonsCase& c, std::ostream* os) { *os << c.name; }
};

class HeldButtonsTest : public ::testing::TestWithParam<HeldButtonsCase> {};

TEST_P(HeldButtonsTest, TellsWhatTheEventsMean) {
  // Each case starts with nothing held and no capture.
  HeldButtons buttons;
  std::vector<std::string> told;
  for (const Event& event : GetParam().events) {
    for (const ButtonNotice& notice : Feed(buttons, event))
      told.push_back(Describe(notice));
  }
  EXPECT_EQ(told, GetParam().told);
  EXPECT_EQ(buttons.Captured(), GetParam().captured_after);
}

// The capture begins before the first button's press is told and ends after the last one's
// release, so left and right held together share one. When all go at once they are released in
// reverse order of pressing: right, middle, left down gives left, middle, right up. A right press
// whose state shows the held left one up means a missed release, so left is released and its
// capture ended before a new capture begins. A wheel press is told but its release is not, while
// kOther tells both; neither touches the capture.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldButtonsTest,
    ::testing::Values(
        HeldButtonsCase{.name = "PressedAndReleased",
                        .events = {Press(kLeft), Release(kLeft, {kLeft})},
                        .told = {"capture began", "pressed left", "released left", "capture ended"},
                        .captured_after = false},
        HeldButtonsCase{.name = "HeldAcrossMotion",
                        .events = {Press(kLeft), StillHeld({kLeft}), StillHeld({kLeft})},
                        .told = {"capture began", "pressed left"},
                        .captured_after = true},
        // The window unmapped (minimised) or destroyed, or another client
        // took the pointer: the release goes elsewhere, and nothing that
        // comes later releases the button twice.
        HeldButtonsCase{
            .name = "ReleasedElsewhere",
            .events = {Press(kLeft), ReleasedElsewhere(), StillHeld({}), Release(kLeft, {kLeft})},
            .told = {"capture began", "pressed left", "released left", "capture ended"},
            .captured_after = false},
        // Focus went to another window while the button is really down.
        HeldButtonsCase{.name = "AQueryThatShowsItDownKeepsIt",
                        .events = {Press(kLeft), StillHeld({kLeft}), Release(kLeft, {kLeft})},
                        .told = {"capture began", "pressed left", "released left", "capture ended"},
                        .captured_after = false},
        HeldButtonsCase{.name = "AReleaseMissedShowsInTheNextMotion",
                        .events = {Press(kLeft), StillHeld({})},
                        .told = {"capture began", "pressed left", "released left", "capture ended"},
                        .captured_after = false},
        HeldButtonsCase{.name = "TwoButtonsHoldOneCapture",
                        .events = {Press(kLeft), Press(kRight, {kLeft}),
                                   Release(kLeft, {kLeft, kRight}), Release(kRight, {kRight})},
                        .told = {"capture began", "pressed left", "pressed right", "released left",
                                 "released right", "capture ended"},
                        .captured_after = false},
        HeldButtonsCase{
            .name = "EveryHeldButtonGoesAtOnceInTheirOrder",
            .events = {Press(kRight), Press(kMiddle, {kRight}), Press(kLeft, {kRight, kMiddle}),
                       ReleasedElsewhere()},
            .told = {"capture began", "pressed right", "pressed middle", "pressed left",
                     "released left", "released middle", "released right", "capture ended"},
            .captured_after = false},
        HeldButtonsCase{.name = "APressWhoseStateShowsTheHeldOneUpReleasesItFirst",
                        .events = {Press(kLeft), Press(kRight, {})},
                        .told = {"capture began", "pressed left", "released left", "capture ended",
                                 "capture began", "pressed right"},
                        .captured_after = true},
        HeldButtonsCase{
            .name = "TheWheelNeitherTakesNorEndsTheCapture",
            .events = {Press(kWheelUp), Release(kWheelUp, {}), Press(kLeft),
                       Press(kWheelUp, {kLeft}), Release(kWheelUp, {kLeft})},
            .told = {"pressed wheel up", "capture began", "pressed left", "pressed wheel up"},
            .captured_after = true},
        HeldButtonsCase{.name = "AnotherButtonIsPressedAndReleasedWithoutTheCapture",
                        .events = {Press(kOther), Release(kOther, {})},
                        .told = {"pressed other", "released other"},
                        .captured_after = false},
        // Pressed before the window saw it, elsewhere.
        HeldButtonsCase{.name = "AReleaseOfAButtonNotHeldTellsNothing",
                        .events = {Release(kLeft, {kLeft}), StillHeld({kLeft})},
                        .told = {},
                        .captured_after = false}),
    [](const ::testing::TestParamInfo<HeldButtonsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace uitest
