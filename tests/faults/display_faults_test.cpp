// How the program ends when there is no X server to talk to: none at start,
// or the one it runs on goes away.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <thread>

#include "tests/app/app_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

// A display number with no server: neither its socket nor its lock exists.
std::string UnusedDisplay() {
  // Either file rules a number out, since a server takes its lock before it opens its socket. The
  // search has no upper limit and ends only at a number with neither file.
  for (int number = 4321;; ++number) {
    const std::string n = std::to_string(number);
    if (!std::filesystem::exists("/tmp/.X11-unix/X" + n) &&
        !std::filesystem::exists("/tmp/.X" + n + "-lock"))
      return ":" + n;
  }
}

struct NoDisplayCase {
  const char* name;
  // A function and not a string, so the free display number is looked up when the test runs, not
  // when the cases are built. It also keeps two cases apart: no function removes DISPLAY, while
  // one returning an empty string sets it to empty.
  std::function<std::string()> display;  // empty: DISPLAY unset
  // The whole of standard error; empty: the line that names the display.
  std::string message;
};

// gtest finds this by overload and prints the case's name in its messages instead of the raw bytes
// of the struct.
void PrintTo(const NoDisplayCase& c, std::ostream* out) {
  *out << c.name;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplayTest, SaysWhichDisplayAndExitsWithStatusOne) {
  const NoDisplayCase& c = GetParam();
  ChildProcess::Environment environment;
  std::vector<std::string> unset;
  // A copy, because the expected line can be completed only once the display's name is known.
  std::string message = c.message;
  if (c.display) {
    const std::string display = c.display();
    environment.emplace_back("DISPLAY", display);
    if (message.empty())
      message = "hoverpulse: cannot open display \"" + display + "\"\n";
  } else {
    // Leaving DISPLAY out of the environment list is not enough: one inherited from the test run
    // could still reach the program.
    unset.push_back("DISPLAY");
  }
  ChildProcess program({e2e::ProgramPath()}, environment, unset);
  const auto status = program.Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program did not exit";
  // The code is an exit status or a signal number depending on this flag, so the 1 expected below
  // means something only if it is true.
  EXPECT_TRUE(status->exited) << "signal " << status->code;
  EXPECT_EQ(status->code, 1);
  EXPECT_EQ(program.Stderr(), message);
  EXPECT_EQ(program.Stdout(), "");
}

// An empty message stands for the line built from the display's name. Unset and empty DISPLAY must
// give the same text, as there is no name to show.
const NoDisplayCase kNoDisplayCases[] = {
    {"Unset", {}, "hoverpulse: cannot open display (DISPLAY is not set)\n"},
    {"Empty", [] { return std::string(); },
     "hoverpulse: cannot open display (DISPLAY is not set)\n"},
    {"NoServerOnThatNumber", UnusedDisplay, ""},
    {"NotADisplayName", [] { return std::string("no-such-display"); }, ""},
};

INSTANTIATE_TEST_SUITE_P(Cases, NoDisplayTest, ::testing::ValuesIn(kNoDisplayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(NoDisplay, AScreenTheServerDoesNotHave) {
  testsupport::XSession server({.window_manager = false});
  // Here a server does answer, but it has no screen 7: for a server at :5 the name is :5.7. The
  // message must name the whole string, screen included.
  const std::string display = server.DisplayName() + ".7";
  ChildProcess program({e2e::ProgramPath()}, {{"DISPLAY", display}});
  const auto status = program.Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program did not exit";
  EXPECT_TRUE(status->exited) << "signal " << status->code;
  EXPECT_EQ(status->code, 1);
  EXPECT_EQ(program.Stderr(), "hoverpulse: cannot open display \"" + display + "\"\n");
}

// The moment the server dies: with nothing going on, or mid-pulse.
struct ServerLossCase {
  const char* name;
  std::function<void(e2e::AppSession&, e2e::PulseObserver&, e2e::PulseObserver&)> before;
};

void PrintTo(const ServerLossCase& c, std::ostream* out) {
  *out << c.name;
}

class ServerLossTest : public ::testing::TestWithParam<ServerLossCase> {};

TEST_P(ServerLossTest, EndsAtOnceWithOneLineAndStatusOne) {
  e2e::AppSession app;
  auto [label1, label2] = app.WatchLabels();
  // An ASSERT that fails inside the case's function returns from that function only, so the test
  // has to check for it before it kills the server.
  GetParam().before(app, *label1, *label2);
  if (HasFatalFailure())
    return;

  app.X().KillServer();
  // Generous: the program only has to notice that its connection is gone.
  const auto status = app.Program().Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program outlived its X server";
  EXPECT_TRUE(status->exited) << "signal " << status->code;
  EXPECT_FALSE(status->core_dumped);
  EXPECT_EQ(status->code, 1);
  const std::string error = app.Program().Stderr();
  // Exactly one newline leaves no room for a second report, such as the one Xlib's default I/O
  // error handler prints. The text is searched for and not compared whole, so the line may say
  // more.
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_NE(error.find("hoverpulse: lost the connection to the X server"), std::string::npos)
      << error;
}

// Looks every millisecond so that a short step is not missed, and gives up after three seconds.
bool Sees(e2e::PulseObserver& observer, e2e::Seen seen) {
  return testsupport::WaitUntil([&] { return observer.Look() == seen; }, 3s, 1ms);
}

// Moving the pointer does not show that the program has reacted. Waiting for a step to appear on
// screen makes sure the server dies with a pulse under way.
const ServerLossCase kServerLossCases[] = {
    {"WhileIdle", [](e2e::AppSession&, e2e::PulseObserver&, e2e::PulseObserver&) {}},
    {"WhileOneLabelPulses",
     [](e2e::AppSession& app, e2e::PulseObserver& label1, e2e::PulseObserver&) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, e2e::Seen::kStep2));
     }},
    {"WhileBothLabelsPulse",
     [](e2e::AppSession& app, e2e::PulseObserver& label1, e2e::PulseObserver& label2) {
       app.HoverLabel(e2e::kLabel1);
       ASSERT_TRUE(Sees(label1, e2e::Seen::kStep2));
       app.HoverLabel(e2e::kLabel2);
       ASSERT_TRUE(Sees(label2, e2e::Seen::kStep1));
     }},
};

// The name becomes part of the test's name, so each must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, ServerLossTest, ::testing::ValuesIn(kServerLossCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
