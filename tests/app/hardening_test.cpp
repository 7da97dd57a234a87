// The real program where the desktop is not set up the way the tests' own
// desktops are.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <thread>

#include "tests/app/app_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// Takes a variable out of the environment the program inherits, for one test.
class WithoutEnvironment {
 public:
  explicit WithoutEnvironment(const char* name) : name_(name) {
    if (const char* value = std::getenv(name))
      saved_ = value;
    unsetenv(name);
  }
  ~WithoutEnvironment() {
    if (saved_)
      setenv(name_, saved_->c_str(), 1);
  }
  WithoutEnvironment(const WithoutEnvironment&) = delete;
  WithoutEnvironment& operator=(const WithoutEnvironment&) = delete;

 private:
  const char* name_;
  std::optional<std::string> saved_;
};

// Hovers Label1 and tells whether one whole designed cycle shows, outline
// sizes included: they follow from 31 by 13 labels.
::testing::AssertionResult ShowsTheDesignedCycle(AppSession& app) {
  auto label1 = app.Observe(kLabel1);
  app.HoverNothing();
  app.WaitForStillClientArea();
  label1->TakeReference();
  app.HoverLabel(kLabel1);
  const auto runs = Record({label1.get()}, 1200ms);
  if (StartsWith(Sequence(runs[0]), kOneCycle))
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << Explain(runs[0]);
}

// Started from a menu, the program has no fontconfig set-up of its own: it
// finds the Tahoma-metric fonts of fonts-wine by itself.
TEST(Hardening, WithoutFontSetUpTheLabelsHaveTheDesignedSize) {
  if (!std::filesystem::exists("/usr/share/wine/fonts/tahoma.ttf"))
    GTEST_SKIP() << "fonts-wine is not installed";
  const WithoutEnvironment no_font_config("FONTCONFIG_FILE");
  AppSession app;
  EXPECT_TRUE(ShowsTheDesignedCycle(app));
}

// Another client destroys the window while a pulse runs: with nothing left to
// show, the program ends as if it had been closed.
TEST(Hardening, WindowDestroyedUnderItEndsTheProgramCleanly) {
  AppSession app;
  auto label1 = app.Observe(kLabel1);
  auto label2 = app.Observe(kLabel2);
  label1->TakeReference();
  label2->TakeReference();
  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label1->Look() != Seen::kNothing; }, 10s));
  app.HoverLabel(kLabel2);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label2->Look() != Seen::kNothing; }, 10s));
  XDestroyWindow(app.Connection(), app.Client());
  XSync(app.Connection(), False);
  const auto status = app.Program().Wait(testsupport::kExitBound);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(app.Program().Stderr(), "");
}

struct ScreenCase {
  const char* name;
  int depth;
  bool shows;             // else it ends at once, saying why
  const char* said = "";  // what its one line of standard error holds
};

std::ostream& operator<<(std::ostream& out, const ScreenCase& c) {
  return out << c.name;
}

class ScreenDepthTest : public ::testing::TestWithParam<ScreenCase> {};

// On a screen whose pixels index a colormap the program cannot show its
// colours: it says so in one line and ends with status 1, before any window
// shows. Any screen with direct colours, 16-bit ones included, gets the window.
TEST_P(ScreenDepthTest, ShowsTheWindowOrSaysWhyNot) {
  const ScreenCase& c = GetParam();
  testsupport::XSession session({.depth = c.depth, .window_manager = false});
  Display* display = session.Connection();
  XSelectInput(display, session.Root(), SubstructureNotifyMask);
  XSync(display, False);
  testsupport::ChildProcess program({ProgramPath()}, {{"DISPLAY", session.DisplayName()}});
  if (c.shows) {
    const auto window = testsupport::FindWindowByName(display, "Form1", 15s);
    ASSERT_TRUE(window.has_value());
    testsupport::SendDeleteWindow(display, *window);
  }
  const auto status = program.Wait(testsupport::kExitBound);
  ASSERT_TRUE(status.has_value()) << "the program did not end";
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, c.shows ? 0 : 1);
  const std::string error = program.Stderr();
  if (c.shows) {
    EXPECT_EQ(error, "");
    return;
  }
  EXPECT_NE(error.find(c.said), std::string::npos) << error;
  EXPECT_EQ(std::count(error.begin(), error.end(), '\n'), 1) << error;
  EXPECT_TRUE(error.starts_with("hoverpulse: ")) << error;
  int mapped = 0;
  XSync(display, False);
  while (XPending(display) > 0) {
    XEvent event;
    XNextEvent(display, &event);
    mapped += event.type == MapNotify ? 1 : 0;
  }
  EXPECT_EQ(mapped, 0) << "a window showed";
}

INSTANTIATE_TEST_SUITE_P(
    Depths, ScreenDepthTest,
    ::testing::Values(
        ScreenCase{.name = "PseudoColor8", .depth = 8, .shows = false, .said = "8-bit PseudoColor"},
        ScreenCase{.name = "TrueColor16", .depth = 16, .shows = true},
        ScreenCase{.name = "TrueColor24", .depth = 24, .shows = true}),
    [](const ::testing::TestParamInfo<ScreenCase>& info) { return info.param.name; });

}  // namespace
}  // namespace e2e
