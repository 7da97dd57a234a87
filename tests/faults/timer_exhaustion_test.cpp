// The system runs out of timers: the pointer enters a label when the program
// may open no more files, so its timer cannot start.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/keysym.h>

#include <algorithm>
#include <iterator>
#include <thread>

#include "tests/app/app_session.h"
#include "tests/app/clean_exit.h"
#include "tests/faults/program_state.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using e2e::kLabel1;
using e2e::kLabel2;
using e2e::kOneCycle;
using e2e::Seen;
using e2e::StartsWith;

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

// Records until the label watched by observers[which] has shown its fifth
// step and then nothing, or until `cap` (a slow machine may need long).
std::vector<std::vector<e2e::Sighting>> RecordToCycleEnd(std::vector<e2e::PulseObserver*> observers,
                                                         std::size_t which,
                                                         std::chrono::milliseconds cap = 4s) {
  bool fifth = false, ended = false;
  return e2e::Record(
      observers, cap, [&] { return ended; },
      [&](const std::vector<Seen>& latest) {
        fifth = fifth || latest[which] == Seen::kStep5;
        ended = fifth && latest[which] == Seen::kNothing;
      });
}

bool Gone(Display* display, const char* title) {
  return !testsupport::FindWindowByName(display, title, 0ms).has_value();
}

TEST(TimersExhausted, ErrorBoxThenTheOtherLabelGoesOnAndThatLabelStaysStill) {
#if defined(__SANITIZE_ADDRESS__)
  // The sanitizers' runtime checks a vtable by writing it into a pipe; with
  // no descriptor to spare it takes the exception being shown for a broken
  // object and stops the program. So this runs in the normal build only.
  GTEST_SKIP() << "the sanitizer runtime itself needs files";
#endif
  e2e::AppSession app;
  Display* display = app.Connection();
  const pid_t pid = app.Program().Pid();
  auto [label1, label2] = app.WatchLabels();

  // Label2's timer runs (the pointer stays, so it never stops between
  // cycles) when the program loses the right to open anything more.
  app.HoverLabel(kLabel2);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label2->Look() == Seen::kStep1; }, 3s, 1ms));
  ASSERT_TRUE(LimitOpenFiles(pid, LowestFreeDescriptor(pid)));
  app.HoverLabel(kLabel1);

  const auto box = testsupport::FindWindowByName(display, "Hoverpulse", 5s);
  ASSERT_TRUE(box) << "no error box; the program said: " << app.Program().Stderr();
  EXPECT_EQ(testsupport::ReadStringProperty(display, *box, "_HOVERPULSE_MESSAGE"),
            "Not enough timers available.");
  EXPECT_EQ(testsupport::ReadStringProperty(display, *box, "WM_CLASS"),
            std::string("hoverpulse\0Hoverpulse\0", 22));

  // The box is modal, but timers run under it: with the box out of the way,
  // Label2 is seen finishing its cycle (the pointer has left it, so that
  // cycle is its last).
  testsupport::RequestFrameMove(display, *box, 0, 0);
  const auto under_box = RecordToCycleEnd({label2.get()}, 0);
  const auto steps = Steps(e2e::Sequence(under_box[0]));
  EXPECT_TRUE(!steps.empty() && steps.back() == Seen::kStep5 &&
              std::is_sorted(steps.begin(), steps.end()))
      << e2e::Explain(under_box[0]);
  EXPECT_EQ(label2->Look(), Seen::kNothing);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return HasFocus(display, *box); }, 5s));
  app.X().TapKey(XK_Return);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Gone(display, "Hoverpulse"); }, 5s))
      << "Enter did not dismiss the box";

  // Label2's timer starts afresh, within the same limit, once the window
  // has repainted where the box was.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return label1->Look() == Seen::kNothing && label2->Look() == Seen::kNothing; }, 3s));
  app.HoverLabel(kLabel2);
  auto runs = RecordToCycleEnd({label1.get(), label2.get()}, 1);
  EXPECT_TRUE(StartsWith(e2e::Sequence(runs[1]), kOneCycle)) << e2e::Explain(runs[1]);
  EXPECT_EQ(e2e::Describe(e2e::Sequence(runs[0])), "- ");

  // Label1's timer reads enabled although it never started: with files to
  // spare again, entering Label1 still changes nothing, and no box appears.
  ASSERT_TRUE(LimitOpenFiles(pid, 1024));
  app.HoverNothing();
  std::this_thread::sleep_for(900ms);
  app.HoverLabel(kLabel1);
  runs = e2e::Record({label1.get()}, 1500ms);
  EXPECT_EQ(e2e::Describe(e2e::Sequence(runs[0])), "- ") << e2e::Explain(runs[0]);
  EXPECT_TRUE(Gone(display, "Hoverpulse"));

  EXPECT_TRUE(e2e::ClosesCleanly(app));
}

}  // namespace
}  // namespace faults
