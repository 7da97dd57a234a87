// How the program, as a native Wayland client, ends when its compositor
// goes: killed outright, or ending as it was asked to.

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "tests/app/app_session.h"
#include "tests/faults/native_form.h"
#include "tests/support/child_process.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// Set in the environment of the weston started here, with this test's process id as its value.
// ProcessMarked looks for the pair later, so the signal goes to this run's compositor and not to
// another weston on the machine.
constexpr char kMarkName[] = "HOVERPULSE_WAYLAND_FAULTS_TEST";

struct LossCase {
  const char* name;
  int signal_number;
};

void PrintTo(const LossCase& row, std::ostream* out) {
  *out << row.name;
}

// SIGKILL cannot be caught, so weston vanishes without any shutdown of its own; SIGTERM lets it
// end in order. The program must react alike to both.
const LossCase kLossCases[] = {
    {"Killed", SIGKILL},
    {"Terminated", SIGTERM},
};

class LostCompositorTest : public testing::TestWithParam<LossCase> {};

TEST_P(LostCompositorTest, EndsAtOnceWithOneLineAndStatusOne) {
  if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kWeston))
    GTEST_SKIP() << *missing << " is not installed";
  const std::string mark_value = std::to_string(getpid());
  auto weston =
      testsupport::StartWaylandDesktop(testsupport::Wayland::kWeston, kScreenWidth, kScreenHeight,
                                       {{kMarkName, mark_value}}, {.xwayland = false});
  const auto environment = weston->WaylandClientEnvironment();
  ChildProcess program({e2e::ProgramPath()}, environment.set, environment.unset);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        // A program that has already ended also stops the wait, so the next assertion can report
        // what it said without using up the 30 seconds.
        return !program.Running() ||
               FindFormIn(weston->Capture(0, 0, kScreenWidth, kScreenHeight)).has_value();
      },
      30s, 20ms));
  ASSERT_TRUE(program.Running()) << "the program ended; it said: " << program.Stderr();

  const auto compositor = ProcessMarked("weston", std::string(kMarkName) + "=" + mark_value);
  ASSERT_TRUE(compositor) << "weston's process was not found";
  ASSERT_EQ(kill(*compositor, GetParam().signal_number), 0);

  const auto status = program.Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program outlived its compositor";
  // When `exited` is false, `code` holds a signal number, so a code of 1 alone would not tell exit
  // status 1 from death by signal 1.
  EXPECT_TRUE(status->exited) << "signal " << status->code;
  EXPECT_FALSE(status->core_dumped);
  EXPECT_EQ(status->code, 1);
  EXPECT_EQ(program.Stderr(), "hoverpulse: lost the connection to the Wayland display\n");
  EXPECT_EQ(program.Stdout(), "");
}

INSTANTIATE_TEST_SUITE_P(Cases, LostCompositorTest, testing::ValuesIn(kLossCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
