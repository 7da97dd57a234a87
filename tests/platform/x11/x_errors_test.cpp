/*
 * Provokes X errors on the program's connection and checks how they are counted, reported and
 * trapped; cases that end the program run in a child process, CORE_PROBE. Xlib buffers requests
 * and learns of their errors later, so the tests sync before they read the count or the captured
 * stderr. The child's cases compare its exit status and its whole stderr instead.
 */
#include <gtest/gtest.h>

#include "platform/x11/x_errors.h"

#include <X11/Xproto.h>

#include <ostream>
#include <string>

#include "tests/platform/x11/x_loop_fixture.h"
#include "tests/support/child_process.h"

namespace coretest {
namespace {

class XErrorsTest : public XLoopTest {
 protected:
  // The base constructor has exported DISPLAY by now, so this opens the connection to the private
  // server.
  XErrorsTest() : display_(platform::XDisplay()) {}

  // A window id that no longer names a window.
  ::Window VanishedWindow() {
    const ::Window window = XCreateSimpleWindow(display_, platform::XRoot(), 0, 0, 10, 10, 0, 0, 0);
    // No sync is needed: the server handles one connection's requests in order, so whatever is
    // sent next finds the id already gone.
    XDestroyWindow(display_, window);
    return window;
  }

  // A request that fails with BadValue: a pixmap of a depth the screen lacks.
  void FailWithBadValue() { XCreatePixmap(display_, platform::XRoot(), 4, 4, 3); }

  Display* display_;
};

TEST_F(XErrorsTest, ErrorsOnWindowsAlreadyGoneAreIgnored) {
  const ::Window gone = VanishedWindow();
  // Counted from here, since the total may already hold errors of earlier tests in the process.
  const auto errors_before = platform::XErrorCount();
  ::testing::internal::CaptureStderr();
  XMapWindow(display_, gone);
  XDrawLine(display_, gone, DefaultGC(display_, platform::XScreen()), 0, 0, 5, 5);
  XSetInputFocus(display_, XCreateSimpleWindow(display_, platform::XRoot(), 0, 0, 1, 1, 0, 0, 0),
                 RevertToParent, CurrentTime);  // not viewable: BadMatch
  XSync(display_, False);
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  // Ignored errors print nothing but still count: one each for the map, the line and the focus.
  EXPECT_EQ(platform::XErrorCount(), errors_before + 3);
}

TEST_F(XErrorsTest, OtherErrorsAreReportedOnceAndTheProgramGoesOn) {
  ::testing::internal::CaptureStderr();
  FailWithBadValue();
  // The same failure a second time must add no line, so the report is expected to hold a single
  // newline.
  FailWithBadValue();
  XSync(display_, False);
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(report.find("hoverpulse: X error "), 0u) << report;
  EXPECT_NE(report.find("X_CreatePixmap"), std::string::npos) << report;
  EXPECT_EQ(std::count(report.begin(), report.end(), '\n'), 1) << report;
}

// Each kind of error is reported once a process, so the kinds here are used
// by no other test.
TEST_F(XErrorsTest, ATrapCatchesTheErrorsOfItsRequestsOnly) {
  ::testing::internal::CaptureStderr();
  XFreePixmap(display_, VanishedWindow());  // before the trap: reported, not caught
  {
    // The error of XFreePixmap may still be on its way when the trap is set, so the trap has to
    // tell its own requests from those sent before it.
    platform::XErrorTrap trap(display_);
    EXPECT_FALSE(trap.Caught());
    XMapWindow(display_, VanishedWindow());
    // No XSync comes before this, so Caught() itself has to wait for the error of the map request.
    EXPECT_TRUE(trap.Caught());
    EXPECT_EQ(trap.FirstErrorCode(), BadWindow);
    XFreeColormap(display_, VanishedWindow());  // caught too: not reported
    // Brings in the colormap error while the trap still exists.
    XSync(display_, False);
  }
  const std::string report = ::testing::internal::GetCapturedStderr();
  EXPECT_NE(report.find("X_FreePixmap"), std::string::npos) << report;
  EXPECT_EQ(report.find("X_FreeColormap"), std::string::npos) << report;
}

TEST_F(XErrorsTest, LosingTheServerEndsTheProgramWithOneLine) {
  session_.ExportDisplay();
  testsupport::ChildProcess probe({CORE_PROBE});
  // The window proves that the probe has connected. Without this wait the server could be gone
  // before the probe opens the display, and it would fail with a different message.
  ASSERT_TRUE(testsupport::FindWindowByName(session_.Connection(), "core probe", 10s))
      << probe.Stderr();
  platform::CloseXDisplay();  // the test's own would die with the server too
  session_.KillServer();
  const auto status = probe.Wait(testsupport::kExitBound);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_NE(status->code, 0);
  EXPECT_FALSE(status->core_dumped);
  EXPECT_EQ(probe.Stderr(), "hoverpulse: lost the connection to the X server\n");
}

struct NoDisplayCase {
  const char* name;
  const char* display;  // nullptr: unset
  const char* message;

  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const NoDisplayCase& c, std::ostream* os) { *os << c.name; }
};

// Needs no X server, so it does not build on XLoopTest.
class NoDisplay : public ::testing::TestWithParam<NoDisplayCase> {};

TEST_P(NoDisplay, EndsWithTheNameAndStatusOne) {
  const NoDisplayCase& c = GetParam();
  testsupport::ChildProcess::Environment environment;
  std::vector<std::string> unset;
  // An empty DISPLAY is set and a null one is removed from the child's environment; both have to
  // end in the same message.
  if (c.display != nullptr) {
    environment.emplace_back("DISPLAY", c.display);
  } else {
    unset.emplace_back("DISPLAY");
  }
  testsupport::ChildProcess probe({CORE_PROBE}, environment, unset);
  const auto status = probe.Wait(testsupport::kExitBound);
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 1);
  EXPECT_EQ(probe.Stderr(), c.message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, NoDisplay,
    ::testing::Values(
        NoDisplayCase{"Malformed", ":bogus", "hoverpulse: cannot open display \":bogus\"\n"},
        NoDisplayCase{"Empty", "", "hoverpulse: cannot open display (DISPLAY is not set)\n"},
        NoDisplayCase{"Unset", nullptr, "hoverpulse: cannot open display (DISPLAY is not set)\n"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace coretest
