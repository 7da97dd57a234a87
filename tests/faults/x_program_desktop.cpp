/*
 * Watches the program's labels and finds, moves, counts and dismisses its error boxes through the
 * X connection of the end-to-end session. FindErrorBox has to succeed first: it stores the box's
 * window in `box_`, which MoveErrorBoxAside and DismissErrorBoxes then use. Counting and dismissal
 * look at all the boxes that ErrorBoxes finds, not just the stored one. Waits are bounded by the
 * caller's `cap`, and failures come back as results for the test to report.
 */
#include "tests/faults/x_program_desktop.h"

#include <X11/keysym.h>

#include <string>

#include "tests/faults/program_windows.h"

namespace faults {
namespace {

bool HasFocus(Display* display, ::Window window) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == window;
}

// Edges that merely touch do not overlap: a rectangle at x 0 with width 10 and one at x 10 fail
// the test 10 < 10.
bool Overlaps(const testsupport::ScreenRect& a, const testsupport::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

}  // namespace

LabelWatch XProgramDesktop::WatchLabels() {
  auto watch = app_.WatchLabels();
  return {std::move(watch.label1), std::move(watch.label2)};
}

// Part of the window is blackened and exposed: the program's repaint comes
// after whatever it was sent before.
bool XProgramDesktop::HandledWhatCameBefore(std::chrono::milliseconds cap) {
  return RepaintsWhenExposed(app_.Connection(), app_.Client(), cap);
}

testing::AssertionResult XProgramDesktop::FindErrorBox(const std::string& message,
                                                       std::chrono::milliseconds cap) {
  Display* display = app_.Connection();
  box_ = testsupport::FindWindowByName(display, "Hoverpulse", cap);
  if (!box_)
    return testing::AssertionFailure() << "no error box";
  const auto said = testsupport::ReadStringProperty(display, *box_, "_HOVERPULSE_MESSAGE");
  // A missing property is an empty optional, which never equals a string, so it fails here too and
  // is reported as "nothing".
  if (said != message)
    return testing::AssertionFailure() << "the box says " << said.value_or("nothing");
  const auto wm_class = testsupport::ReadStringProperty(display, *box_, "WM_CLASS");
  // WM_CLASS holds two strings, each ended by a null: 10 + 1 + 10 + 1 = 22 bytes. Without the
  // length, the expected string would stop at the first null.
  if (wm_class != std::string("hoverpulse\0Hoverpulse\0", 22))
    return testing::AssertionFailure() << "the box's class is not the program's";
  return testing::AssertionSuccess();
}

// The box opens over the window; below it, the labels can be watched.
bool XProgramDesktop::MoveErrorBoxAside(const e2e::PulseObserver& watched,
                                        std::chrono::milliseconds cap) {
  const auto area = app_.ClientArea();
  const int x = area.x;
  const int y = area.y + area.height + 40;
  const std::string command = "[title=\"^Hoverpulse$\"] move absolute position " +
                              std::to_string(x) + " " + std::to_string(y);
  // When the desktop takes no such command, the move is requested through X instead.
  if (!app_.X().RunDesktopCommand(command))
    testsupport::RequestFrameMove(app_.Connection(), *box_, x, y);
  return testsupport::WaitUntil(
      [&] {
        // The position is read afresh on each try, because the move takes effect some time after
        // it was asked for.
        const auto at = testsupport::ClientAreaOnScreen(app_.Connection(), *box_);
        return !Overlaps(at, watched.AreaFor(watched.Client()));
      },
      cap);
}

std::size_t XProgramDesktop::ErrorBoxCount() {
  return ErrorBoxes(app_.Connection()).size();
}

testing::AssertionResult XProgramDesktop::DismissErrorBoxes(std::chrono::milliseconds cap) {
  Display* display = app_.Connection();
  // The key goes to whichever window has the focus, so Enter sent too early would miss the box.
  if (!testsupport::WaitUntil([&] { return HasFocus(display, *box_); }, cap))
    return testing::AssertionFailure() << "the box never had the focus";
  app_.X().TapKey(XK_Return);
  // A single Enter has to clear them all; a second box left open is a failure, with the number
  // left in the message.
  if (!testsupport::WaitUntil([&] { return ErrorBoxes(display).empty(); }, cap))
    return testing::AssertionFailure()
           << "Enter did not dismiss every box: " << ErrorBoxes(display).size() << " left";
  return testing::AssertionSuccess();
}

}  // namespace faults
