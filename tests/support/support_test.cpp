// gtest comes before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xutil.h>

#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace testsupport {
namespace {

TEST(XSessionTest, TwoSessionsGetTheirOwnDisplays) {
  XSession first({.window_manager = false});
  XSession second({.window_manager = false});
  EXPECT_NE(first.DisplayName(), second.DisplayName());
}

TEST(XSessionTest, WindowManagerFramesAMappedWindowAndCaptureSeesItsColour) {
  XSession session;
  Display* display = session.Connection();
  const ::Window window =
      XCreateSimpleWindow(display, session.Root(), 100, 100, 60, 40, 0, 0, 0x336699);
  XStoreName(display, window, "probe");
  XMapWindow(display, window);
  XSync(display, False);

  ASSERT_TRUE(FindWindowByName(display, "probe"));
  const bool framed = WaitUntil(
      [&] {
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        XQueryTree(display, window, &root, &parent, &children, &count);
        if (children)
          XFree(children);
        return parent != root;
      },
      5s);
  EXPECT_TRUE(framed);
  ASSERT_TRUE(WaitUntil(
      [&] {
        const ScreenRect area = ClientAreaOnScreen(display, window);
        const Image image = session.Capture(area.x + 30, area.y + 20, 1, 1);
        return image.At(area.x + 30, area.y + 20) == 0x336699u;
      },
      5s));
}

TEST(ChildProcessTest, ReportsExitCodeAndOutput) {
  ChildProcess child({"sh", "-c", "echo out; echo err >&2; exit 3"});
  const auto status = child.Wait(5s);
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 3);
  EXPECT_EQ(child.Stdout(), "out\n");
  EXPECT_EQ(child.Stderr(), "err\n");
}

}  // namespace
}  // namespace testsupport
