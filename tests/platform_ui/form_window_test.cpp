// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform_ui/ui_fixture.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace uitest {
namespace {

using FormWindowTest = UiTest;

// The window manager's frame around `window`: the child of the root holding it.
testsupport::ScreenRect FrameOf(Display* display, ::Window window) {
  ::Window current = window;
  // Climbs from parent to parent, since a window manager may nest the window several levels deep.
  // A window that was never reparented is its own frame.
  while (true) {
    ::Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, current, &root, &parent, &children, &count);
    // Xlib allocates the list of children even though only the parent is wanted here.
    if (children != nullptr)
      XFree(children);
    if (parent == root)
      break;
    current = parent;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, current, &attributes);
  // X leaves the border out of width and height, so it is added once for each side.
  return {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
          attributes.height + 2 * attributes.border_width};
}

TEST_F(FormWindowTest, OuterFrameIsTheDesignedRectangle) {
  TTestForm* form = ShowTestForm();
  Display* test = session_.Connection();
  const auto extents =
      testsupport::ReadCardinalProperty(test, form->WindowId(), "_NET_FRAME_EXTENTS");
  ASSERT_EQ(extents.size(), 4u);
  // The window manager works in its own process, so the frame may reach its place only after some
  // turns of the loop.
  ASSERT_TRUE(RunLoopUntil([&] {
    const auto frame = FrameOf(test, form->WindowId());
    return frame.x == 545 && frame.y == 333 && frame.width == 210 && frame.height == 99;
  }));
  EXPECT_EQ(form->Left(), 545);
  EXPECT_EQ(form->Top(), 333);
  EXPECT_EQ(form->Width(), 210);
  EXPECT_EQ(form->Height(), 99);
  // The extents come as left, right, top, bottom. With 4, 4, 23, 4 the client area would be 202 by
  // 72.
  EXPECT_EQ(form->ClientWidth(), 210 - extents[0] - extents[1]);
  EXPECT_EQ(form->ClientHeight(), 99 - extents[2] - extents[3]);
  EXPECT_GT(extents[2], 0) << "openbox gives the frame a title bar";
}

}  // namespace
}  // namespace uitest
