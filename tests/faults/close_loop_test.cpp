// Closing the window while pulses run, many times over, at different moments
// of the cycle. A build with debug checks aborts if a drawing object outlives
// the graphics library, so a clean exit there shows the shutdown order too.

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <thread>

#include "tests/app/app_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using e2e::Seen;

constexpr int kRunsPerMoment = 5;
// Generous: a sanitizer build looks for leaks on the way out, which takes
// seconds on a busy machine.
constexpr auto kExitBound = 30s;

struct CloseMoment {
  const char* name;
  std::function<void(e2e::AppSession&, e2e::PulseObserver&, e2e::PulseObserver&)> until;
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

bool Sees(e2e::PulseObserver& observer, Seen seen) {
  return testsupport::WaitUntil([&] { return observer.Look() == seen; }, 3s, 1ms);
}

class CloseMidPulseTest : public ::testing::TestWithParam<CloseMoment> {};

TEST_P(CloseMidPulseTest, AlwaysExitsWithStatusZeroAndNothingOnStderr) {
  for (int run = 1; run <= kRunsPerMoment; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    e2e::AppSession app;
    auto [label1, label2] = app.WatchLabels();
    GetParam().until(app, *label1, *label2);
    ASSERT_FALSE(HasFatalFailure());
    app.Close();
    const auto status = app.Program().Wait(kExitBound);
    ASSERT_TRUE(status) << "the program did not exit; it waits in "
                        << ReadFirstLine("/proc/" + std::to_string(app.Program().Pid()) + "/wchan")
                        << "; it said: " << app.Program().Stderr();
    EXPECT_TRUE(status->exited) << "signal " << status->code;
    EXPECT_EQ(status->code, 0);
    EXPECT_EQ(app.Program().Stderr(), "");
  }
}

const CloseMoment kMoments[] = {
    {"BeforeTheFirstTick",
     [](e2e::AppSession& app, e2e::PulseObserver&, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       std::this_thread::sleep_for(60ms);
     }},
    {"MidCycle",
     [](e2e::AppSession& app, e2e::PulseObserver& label1, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, Seen::kStep3));
     }},
    {"NearTheEndOfACycle",
     [](e2e::AppSession& app, e2e::PulseObserver& label1, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, Seen::kStep5));
       std::this_thread::sleep_for(110ms);
     }},
    {"BothLabelsPulsing",
     [](e2e::AppSession& app, e2e::PulseObserver& label1, e2e::PulseObserver& label2) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, Seen::kStep2));
       app.HoverLabel(e2e::kLabel2);
       ASSERT_TRUE(Sees(label2, Seen::kStep2));
     }},
};

INSTANTIATE_TEST_SUITE_P(Moments, CloseMidPulseTest, ::testing::ValuesIn(kMoments),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
