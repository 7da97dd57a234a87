// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include "platform/x11/x_connection.h"

namespace uitest {
namespace {

// Counts the requests for frame extents that reach the root window, as the
// window manager receives them.
class FrameRequestCounter {
 public:
  explicit FrameRequestCounter(Display* display)
      : display_(display), request_(XInternAtom(display, "_NET_REQUEST_FRAME_EXTENTS", False)) {
    XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
    XSync(display_, False);
  }

  int Count(::Window window) {
    XSync(display_, False);
    XEvent event;
    while (XCheckTypedEvent(display_, ClientMessage, &event)) {
      if (event.xclient.message_type == request_ && event.xclient.window == window)
        ++count_;
    }
    return count_;
  }

 private:
  Display* display_;
  Atom request_;
  int count_ = 0;
};

bool Iconic(Display* display, ::Window window) {
  const Atom wm_state = XInternAtom(display, "WM_STATE", False);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  const bool read = XGetWindowProperty(display, window, wm_state, 0, 2, False, wm_state, &type,
                                       &format, &count, &after, &data) == Success;
  const bool iconic = read && data != nullptr && format == 32 && count > 0 &&
                      reinterpret_cast<const long*>(data)[0] == IconicState;
  if (data != nullptr)
    XFree(data);
  return iconic;
}

using PlacementTest = UiTest;

// The window manager answers the request made as the window is created; an
// answer the loop has already taken in sizes the client at the first Show
// without asking again.
TEST_F(PlacementTest, AFrameAnnouncedBeforeTheFirstShowSizesTheClientWithoutAskingAgain) {
  FrameRequestCounter requests(session_.Connection());
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  const ::Window window = form->WindowId();
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        return testsupport::ReadCardinalProperty(session_.Connection(), window,
                                                 "_NET_FRAME_EXTENTS")
                   .size() == 4;
      },
      5s));
  RunLoopFor(100ms);
  form->Show();
  ASSERT_TRUE(RunLoopUntil([&] { return form->PaintCount() > 0; }));
  EXPECT_EQ(requests.Count(window), 1);
  const auto extents =
      testsupport::ReadCardinalProperty(session_.Connection(), window, "_NET_FRAME_EXTENTS");
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_EQ(form->ClientWidth(), 210 - extents[0] - extents[1]);
  EXPECT_EQ(form->ClientHeight(), 99 - extents[2] - extents[3]);
}

// The notices of a move and of the minimise that follows it are read in
// one go: the position read is the moved one, kept as where the window will
// be restored to.
TEST_F(PlacementTest, AMoveReadTogetherWithTheMinimiseAfterItIsTheRestoredPosition) {
  TTestForm* form = ShowTestForm();
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  Display* test = session_.Connection();
  XMoveWindow(test, form->WindowId(), 300, 200);
  XFlush(test);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const auto frame = FrameOf(*form);
        return frame.x == 300 && frame.y == 200;
      },
      5s));
  XIconifyWindow(test, form->WindowId(), DefaultScreen(test));
  XFlush(test);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return Iconic(test, form->WindowId()); }, 5s));
  EXPECT_EQ(form->Left(), 545) << "the program has read nothing yet";

  ASSERT_TRUE(RunLoopUntil([&] { return form->Minimized(); }));
  RunLoopFor(100ms);
  EXPECT_EQ(form->Left(), 300);
  EXPECT_EQ(form->Top(), 200);
}

}  // namespace
}  // namespace uitest
