// The system runs out of timers: the pointer enters a label when the program
// may open no more files, so its timer cannot start. The same on every way
// the pulse reaches the screen.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "tests/app/app_session.h"
#include "tests/app/clean_exit.h"
#include "tests/app/drawing_paths.h"
#include "tests/faults/program_state.h"
#include "tests/faults/program_windows.h"
#include "tests/support/child_process.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using e2e::kLabel1;
using e2e::kLabel2;
using e2e::kOneCycle;
using e2e::Seen;

// How long one step of the pulse, or one answer of the program, may take on
// a busy machine under a slow compositing manager.
constexpr auto kStepCap = 15s;
// More than two whole cycles of the pulse (six ticks of 128 ms each).
constexpr auto kTwoCyclesAndMore = 2000ms;

bool HasFocus(Display* display, ::Window window) {
  ::Window focus = 0;
  int revert = 0;
  XGetInputFocus(display, &focus, &revert);
  return focus == window;
}

std::vector<Seen> Steps(const std::vector<Seen>& sequence) {
  std::vector<Seen> steps;
  std::copy_if(sequence.begin(), sequence.end(), std::back_inserter(steps),
               [](Seen seen) { return seen != Seen::kNothing && seen != Seen::kOther; });
  return steps;
}

// Records the label until it has shown its fifth step and then nothing.
std::vector<e2e::Sighting> RecordToCycleEnd(e2e::PulseObserver& observer) {
  bool fifth = false, ended = false;
  return e2e::Record(
      {&observer}, kStepCap, [&] { return ended; },
      [&](const std::vector<Seen>& latest) {
        fifth = fifth || latest[0] == Seen::kStep5;
        ended = fifth && latest[0] == Seen::kNothing;
      })[0];
}

bool Overlaps(const testsupport::ScreenRect& a, const testsupport::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

// The box opens over the window; below it, the labels can be watched.
bool MoveAside(e2e::AppSession& app, ::Window box, const e2e::PulseObserver& watched) {
  const auto area = app.ClientArea();
  const int x = area.x;
  const int y = area.y + area.height + 40;
  const std::string command = "[title=\"^Hoverpulse$\"] move absolute position " +
                              std::to_string(x) + " " + std::to_string(y);
  if (!app.X().RunDesktopCommand(command))
    testsupport::RequestFrameMove(app.Connection(), box, x, y);
  return testsupport::WaitUntil(
      [&] {
        const auto at = testsupport::ClientAreaOnScreen(app.Connection(), box);
        return !Overlaps(at, watched.AreaFor(watched.Client()));
      },
      kStepCap);
}

class TimersExhaustedTest : public ::testing::TestWithParam<e2e::DrawingPath> {};

TEST_P(TimersExhaustedTest, OneErrorBoxThenTheOtherLabelGoesOnAndThatLabelStaysStill) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime checks a vtable by writing it into a pipe; with
  // no descriptor to spare it takes the exception being shown for a broken
  // object and stops the program. So this runs in the normal build only.
  GTEST_SKIP() << "the sanitizer runtime itself needs files";
#endif
  if (const auto missing = e2e::MissingFor(GetParam()))
    GTEST_SKIP() << *missing << " is not installed";
  e2e::AppSession app(GetParam().options);
  Display* display = app.Connection();
  const pid_t pid = app.Program().Pid();
  auto [label1, label2] = app.WatchLabels();

  // Label2's timer runs (the pointer stays, so it never stops between
  // cycles) when the program loses the right to open anything more.
  app.HoverLabel(kLabel2);
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return label2->Look() == Seen::kStep1; }, kStepCap, 1ms));
  ASSERT_TRUE(LimitOpenFiles(pid, LowestFreeDescriptor(pid)));
  app.HoverLabel(kLabel1);

  const auto box = testsupport::FindWindowByName(display, "Hoverpulse", kStepCap);
  ASSERT_TRUE(box) << "no error box; the program said: " << app.Program().Stderr();
  EXPECT_EQ(testsupport::ReadStringProperty(display, *box, "_HOVERPULSE_MESSAGE"),
            "Not enough timers available.");
  EXPECT_EQ(testsupport::ReadStringProperty(display, *box, "WM_CLASS"),
            std::string("hoverpulse\0Hoverpulse\0", 22));

  // The box is modal, but timers run under it: with the box out of the way,
  // Label2 is seen finishing its cycle (the pointer has left it, so that
  // cycle is its last).
  ASSERT_TRUE(MoveAside(app, *box, *label2)) << "the box stayed over Label2";
  const auto under_box = RecordToCycleEnd(*label2);
  const auto steps = Steps(e2e::Sequence(under_box));
  EXPECT_TRUE(!steps.empty() && steps.back() == Seen::kStep5 &&
              std::is_sorted(steps.begin(), steps.end()))
      << e2e::Explain(under_box);
  // The cycle's end took the program through the erase that ends a pulse:
  // any box raised there is on the server once the program has answered
  // what came after it.
  ASSERT_TRUE(RepaintsWhenExposed(display, app.Client(), kStepCap));
  EXPECT_EQ(ErrorBoxes(display).size(), 1u) << "one box for the one timer that could not start";
  EXPECT_EQ(label2->Look(), Seen::kNothing);

  ASSERT_TRUE(testsupport::WaitUntil([&] { return HasFocus(display, *box); }, kStepCap));
  app.X().TapKey(XK_Return);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return ErrorBoxes(display).empty(); }, kStepCap))
      << "Enter did not dismiss every box: " << ErrorBoxes(display).size() << " left";

  // Label2's timer starts afresh, within the same limit, once the window
  // has repainted where the box was.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return label1->Look() == Seen::kNothing && label2->Look() == Seen::kNothing; },
      kStepCap));
  app.HoverLabel(kLabel2);
  EXPECT_TRUE(ShowsInTurn(*label2, kOneCycle, kStepCap));
  EXPECT_EQ(label1->Look(), Seen::kNothing);

  // Label1's timer reads enabled although it never started: with files to
  // spare again, entering Label1 once Label2 has ended its last cycle still
  // changes nothing, and no box appears.
  app.HoverNothing();
  ASSERT_TRUE(LimitOpenFiles(pid, 1024));
  ASSERT_TRUE(ShowsInTurn(*label2, {Seen::kStep5, Seen::kNothing}, kStepCap));
  app.HoverLabel(kLabel1);
  ASSERT_TRUE(RepaintsWhenExposed(display, app.Client(), kStepCap));
  // That nothing happens is the claim: watched for more than two periods.
  const auto still = e2e::Record({label1.get(), label2.get()}, kTwoCyclesAndMore);
  EXPECT_EQ(e2e::Describe(e2e::Sequence(still[0])), "- ") << e2e::Explain(still[0]);
  EXPECT_EQ(e2e::Describe(e2e::Sequence(still[1])), "- ") << e2e::Explain(still[1]);
  EXPECT_TRUE(ErrorBoxes(display).empty());

  EXPECT_TRUE(e2e::ClosesCleanly(app, testsupport::kExitBound));
}

INSTANTIATE_TEST_SUITE_P(Paths, TimersExhaustedTest, ::testing::ValuesIn(e2e::DrawingPaths()),
                         e2e::PathName);

}  // namespace
}  // namespace faults
