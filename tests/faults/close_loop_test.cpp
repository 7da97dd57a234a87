// Closing the window while pulses run, many times over, at different moments
// of the cycle, on every way the pulse reaches the screen. A build with debug
// checks aborts if a drawing object outlives the graphics library, so a clean
// exit there shows the shutdown order too.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <string>
#include <tuple>

#include "tests/app/app_session.h"
#include "tests/app/drawing_paths.h"
#include "tests/faults/program_desktop.h"
#include "tests/faults/program_windows.h"
#include "tests/support/child_process.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using e2e::Seen;

constexpr int kRunsPerMoment = 5;
// How long one step of the pulse, or one answer of the program, may take on
// a busy machine under a slow compositing manager.
constexpr auto kStepCap = 15s;

struct CloseMoment {
  const char* name;
  std::function<void(ProgramDesktop&, e2e::PulseObserver&, e2e::PulseObserver&)> until;
};

void PrintTo(const CloseMoment& c, std::ostream* out) {
  *out << c.name;
}

std::string ReadFirstLine(const std::string& path) {
  std::ifstream in(path);
  std::string line;
  std::getline(in, line);
  return line;
}

testing::AssertionResult Sees(e2e::PulseObserver& observer, Seen seen) {
  return ShowsInTurn(observer, {seen}, kStepCap);
}

class CloseMidPulseTest
    : public ::testing::TestWithParam<std::tuple<e2e::DrawingPath, CloseMoment>> {};

TEST_P(CloseMidPulseTest, AlwaysExitsWithStatusZeroAndNothingOnStderr) {
  const auto& [path, moment] = GetParam();
  if (const auto missing = e2e::MissingFor(path))
    GTEST_SKIP() << *missing << " is not installed";
  for (int run = 1; run <= kRunsPerMoment; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    const auto app = StartProgramDesktop(path);
    auto [label1, label2] = app->WatchLabels();
    moment.until(*app, *label1, *label2);
    ASSERT_FALSE(HasFatalFailure());
    app->Close();
    auto& program = app->Program();
    const auto status = program.Wait(testsupport::kExitBound);
    ASSERT_TRUE(status) << "the program did not exit; it waits in "
                        << ReadFirstLine("/proc/" + std::to_string(program.Pid()) + "/wchan")
                        << "; it said: " << program.Stderr();
    EXPECT_TRUE(status->exited) << "signal " << status->code;
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(program.Stderr(), "");
  }
}

const CloseMoment kMoments[] = {
    // The program has taken the pointer's entry, so the timer runs; its
    // first tick is due within one interval.
    {"BeforeTheFirstTick",
     [](ProgramDesktop& app, e2e::PulseObserver&, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(app.HandledWhatCameBefore(kStepCap));
     }},
    {"MidCycle",
     [](ProgramDesktop& app, e2e::PulseObserver& label1, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, Seen::kStep3));
     }},
    // The tick that ends the cycle is due within one interval.
    {"NearTheEndOfACycle",
     [](ProgramDesktop& app, e2e::PulseObserver& label1, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, Seen::kStep5));
     }},
    // The pulse has ended; where an overlay draws it, the overlay waits to
    // empty its shape in case another follows.
    {"AsThePulseEnds",
     [](ProgramDesktop& app, e2e::PulseObserver& label1, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, Seen::kStep1));
       app.HoverNothing();
       ASSERT_TRUE(ShowsInTurn(label1, {Seen::kStep5, Seen::kNothing}, kStepCap));
     }},
    {"BothLabelsPulsing",
     [](ProgramDesktop& app, e2e::PulseObserver& label1, e2e::PulseObserver& label2) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, Seen::kStep2));
       app.HoverLabel(e2e::kLabel2);
       ASSERT_TRUE(Sees(label2, Seen::kStep2));
     }},
};

INSTANTIATE_TEST_SUITE_P(Moments, CloseMidPulseTest,
                         ::testing::Combine(::testing::ValuesIn(e2e::DrawingPaths()),
                                            ::testing::ValuesIn(kMoments)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

}  // namespace
}  // namespace faults
