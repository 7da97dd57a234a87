// The real program on a real X server with a window manager: the pulse as
// the screen shows it, in real time. The exact sequences are driven step by
// step in driven_pulse_test.cpp; here the program's own timers run.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <string>

#include "tests/app/app_session.h"
#include "tests/app/clean_exit.h"
#include "tests/app/desktops.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Long enough for a slow compositor beside a sanitized program on a loaded
// machine to show a step that comes round every 768 ms.
constexpr auto kStepBound = 30s;

class PulseCadenceTest : public testing::TestWithParam<Desktop> {};

// With the pointer resting on Label1, the program's timer brings every step
// in turn, cycle after cycle. Each is awaited, with no window of time and no
// judgement of how long it lasts.
TEST_P(PulseCadenceTest, RestingOnLabel1BringsEveryStepInTurn) {
  const Desktop& desktop = GetParam();
  if (const auto missing = Missing(desktop))
    GTEST_SKIP() << *missing << " is not installed";
  AppSession app(On(desktop));
  auto [label1, label2] = app.WatchLabels();
  app.HoverLabel(kLabel1);
  for (int cycle = 1; cycle <= 3; ++cycle) {
    for (std::size_t i = 1; i < kOneCycle.size(); ++i) {
      const Seen want = kOneCycle[i];
      EXPECT_TRUE(testsupport::WaitUntil([&] { return label1->Look() == want; }, kStepBound))
          << "cycle " << cycle << " never showed " << Describe(want);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, PulseCadenceTest, testing::ValuesIn(kDesktops), DesktopName);

TEST(PulseOnScreen, WindowOpensAsDesigned) {
  AppSession app;
  const Point outer = app.Outer();
  EXPECT_EQ(outer.x, 545);
  EXPECT_EQ(outer.y, 333);
  Display* display = app.Connection();
  EXPECT_EQ(testsupport::ReadStringProperty(display, app.Client(), "WM_NAME"), "Form1");
  EXPECT_EQ(testsupport::ReadStringProperty(display, app.Client(), "WM_CLASS"),
            std::string("hoverpulse\0Hoverpulse\0", 22));
  const auto icon = testsupport::ReadCardinalProperty(display, app.Client(), "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32);
  EXPECT_EQ(icon[1], 32);
}

TEST(PulseOnScreen, ClosingMidPulseExitsCleanly) {
  AppSession app;
  app.HoverNothing();
  auto [label1, label2] = app.WatchLabels();
  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label1->Look() == Seen::kStep3; }, kStepBound));
  app.HoverLabel(kLabel2);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label2->Look() == Seen::kStep1; }, kStepBound));
  EXPECT_TRUE(ClosesCleanly(app, testsupport::kExitBound));
}

}  // namespace
}  // namespace e2e
