// The system runs out of timers: the pointer enters a label when the program
// may open no more files, so its timer cannot start. The same on every way
// the pulse reaches the screen.

#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <string>

#include "tests/app/app_session.h"
#include "tests/app/drawing_paths.h"
#include "tests/faults/program_desktop.h"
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
  const auto app = StartProgramDesktop(GetParam());
  const pid_t pid = app->Program().Pid();
  auto [label1, label2] = app->WatchLabels();

  // Label2's timer runs (the pointer stays, so it never stops between
  // cycles) when the program loses the right to open anything more.
  app->HoverLabel(kLabel2);
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return label2->Look() == Seen::kStep1; }, kStepCap, 1ms));
  ASSERT_TRUE(LimitOpenFiles(pid, LowestFreeDescriptor(pid)));
  app->HoverLabel(kLabel1);

  ASSERT_TRUE(app->FindErrorBox("Not enough timers available.", kStepCap))
      << "the program said: " << app->Program().Stderr();

  // The box is modal, but timers run under it: with the box out of the way,
  // Label2 is seen finishing its cycle (the pointer has left it, so that
  // cycle is its last).
  ASSERT_TRUE(app->MoveErrorBoxAside(*label2, kStepCap)) << "the box stayed over Label2";
  const auto under_box = RecordToCycleEnd(*label2);
  const auto steps = Steps(e2e::Sequence(under_box));
  EXPECT_TRUE(!steps.empty() && steps.back() == Seen::kStep5 &&
              std::is_sorted(steps.begin(), steps.end()))
      << e2e::Explain(under_box);
  // The cycle's end took the program through the erase that ends a pulse:
  // any box raised there is on the desktop once the program has handled
  // what came after it.
  ASSERT_TRUE(app->HandledWhatCameBefore(kStepCap));
  EXPECT_EQ(app->ErrorBoxCount(), 1u) << "one box for the one timer that could not start";
  EXPECT_EQ(label2->Look(), Seen::kNothing);

  ASSERT_TRUE(app->DismissErrorBoxes(kStepCap));

  // Label2's timer starts afresh, within the same limit, once the window
  // has repainted where the box was.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return label1->Look() == Seen::kNothing && label2->Look() == Seen::kNothing; },
      kStepCap));
  app->HoverLabel(kLabel2);
  EXPECT_TRUE(ShowsInTurn(*label2, kOneCycle, kStepCap));
  EXPECT_EQ(label1->Look(), Seen::kNothing);

  // Label1's timer reads enabled although it never started: with files to
  // spare again, entering Label1 once Label2 has ended its last cycle still
  // changes nothing, and no box appears.
  app->HoverNothing();
  ASSERT_TRUE(LimitOpenFiles(pid, 1024));
  ASSERT_TRUE(ShowsInTurn(*label2, {Seen::kStep5, Seen::kNothing}, kStepCap));
  app->HoverLabel(kLabel1);
  ASSERT_TRUE(app->HandledWhatCameBefore(kStepCap));
  // That nothing happens is the claim: watched for more than two periods.
  const auto still = e2e::Record({label1.get(), label2.get()}, kTwoCyclesAndMore);
  EXPECT_EQ(e2e::Describe(e2e::Sequence(still[0])), "- ") << e2e::Explain(still[0]);
  EXPECT_EQ(e2e::Describe(e2e::Sequence(still[1])), "- ") << e2e::Explain(still[1]);
  EXPECT_EQ(app->ErrorBoxCount(), 0u);

  EXPECT_TRUE(ClosesCleanly(*app, testsupport::kExitBound));
}

INSTANTIATE_TEST_SUITE_P(Paths, TimersExhaustedTest, ::testing::ValuesIn(e2e::DrawingPaths()),
                         e2e::PathName);

}  // namespace
}  // namespace faults
