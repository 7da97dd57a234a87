// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"

namespace uitest {
namespace {

using FormWindowTest = UiTest;

// The designed 210 by 99 at 545,333 is the frame's rectangle, and the client gets what the borders
// leave. With extents of 4, 4, 23, 4, for example, the client would be 202 by 72 with its corner
// at 549,356.
TEST_F(FormWindowTest, OuterFrameIsTheDesignedRectangle) {
  TTestForm* form = ShowTestForm();
  const auto extents = testsupport::ReadCardinalProperty(session_.Connection(), form->WindowId(),
                                                         "_NET_FRAME_EXTENTS");
  // The four values come in the order left, right, top, bottom; the checks below index them, so a
  // shorter answer has to stop the test here.
  ASSERT_EQ(extents.size(), 4u);
  EXPECT_GT(extents[2], 0) << "openbox gives the frame a title bar";
  // The window manager places the frame in its own time, so the geometry is read only after the
  // frame has arrived.
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  const auto frame = FrameOf(*form);
  EXPECT_EQ(frame.width, 210);
  EXPECT_EQ(frame.height, 99);
  EXPECT_EQ(form->Width(), 210);
  EXPECT_EQ(form->Height(), 99);
  EXPECT_EQ(form->ClientWidth(), 210 - extents[0] - extents[1]);
  EXPECT_EQ(form->ClientHeight(), 99 - extents[2] - extents[3]);
  const auto client = ClientOnScreen(*form);
  EXPECT_EQ(client.x, 545 + extents[0]);
  EXPECT_EQ(client.y, 333 + extents[2]);
}

// While minimised, the form goes on reporting its last placement, and restoring brings the frame
// back to the same corner.
TEST_F(FormWindowTest, PositionFollowsMovesAndStaysPutWhileMinimised) {
  TTestForm* form = ShowTestForm();
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  Display* test = session_.Connection();
  XMoveWindow(test, form->WindowId(), 300, 200);  // gravity north-west: the frame's corner
  XFlush(test);
  ASSERT_TRUE(WaitForFrameAt(*form, 300, 200));

  XIconifyWindow(test, form->WindowId(), DefaultScreen(test));
  XFlush(test);
  ASSERT_TRUE(RunLoopUntil([&] { return form->Minimized(); }));
  // Notices can still come in after the state has changed. Running the loop a little longer gives
  // a late one the chance to disturb the position before it is checked.
  RunLoopFor(100ms);
  EXPECT_EQ(form->Left(), 300);
  EXPECT_EQ(form->Top(), 200);
  EXPECT_EQ(form->Width(), 210);
  EXPECT_EQ(form->Height(), 99);

  // A client asks for an iconic window to be restored by mapping it again.
  XMapWindow(test, form->WindowId());
  XFlush(test);
  ASSERT_TRUE(RunLoopUntil([&] { return !form->Minimized(); }));
  EXPECT_TRUE(WaitForFrameAt(*form, 300, 200));
}

TEST_F(FormWindowTest, TellsTheWindowManagerWhoItIs) {
  TTestForm* form = ShowTestForm();
  Display* test = session_.Connection();
  const ::Window window = form->WindowId();
  EXPECT_EQ(testsupport::ReadStringProperty(test, window, "WM_NAME"), "UiTestForm");
  EXPECT_EQ(testsupport::ReadStringProperty(test, window, "_NET_WM_NAME"), "UiTestForm");
  XClassHint hint{};
  ASSERT_TRUE(XGetClassHint(test, window, &hint));
  EXPECT_STREQ(hint.res_name, "hoverpulse");
  EXPECT_STREQ(hint.res_class, "Hoverpulse");
  // XGetClassHint allocates both strings and leaves them to the caller to free.
  XFree(hint.res_name);
  XFree(hint.res_class);
  EXPECT_EQ(testsupport::ReadCardinalProperty(test, window, "_NET_WM_PID"),
            std::vector<long>{getpid()});
  char host[256] = {};
  // The array starts zeroed and its last byte is kept out of the call, so even a host name that
  // was cut short ends in a zero.
  gethostname(host, sizeof host - 1);
  EXPECT_EQ(testsupport::ReadStringProperty(test, window, "WM_CLIENT_MACHINE"), host);

  // The test's MAINICON: palette entry i is grey i * 0x11, pixel (x, y) takes entry (x + y) % 16.
  // It follows the map, replacing whatever icon the window manager gave the window meanwhile.
  std::vector<long> icon;
  // The property is read again on each try until it holds a width, a height and 32 * 32 pixels,
  // 1026 values in all; an icon of another size does not end the wait.
  EXPECT_TRUE(RunLoopUntil([&] {
    icon = testsupport::ReadCardinalProperty(test, window, "_NET_WM_ICON");
    return icon.size() == 2u + 32 * 32;
  }));
  // The wait above only records a failure and goes on, so the size is asserted before anything is
  // indexed.
  ASSERT_EQ(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32);
  EXPECT_EQ(icon[1], 32);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      // Pixels follow the two sizes row by row. Pixel (20, 5) takes entry 25 % 16 = 9, opaque grey
      // 0xFF999999. Xlib hands out 32-bit items as longs, so the cast compares just the low 32
      // bits.
      const std::uint32_t expected = 0xFF000000u | (((x + y) % 16) * 0x111111u);
      ASSERT_EQ(static_cast<std::uint32_t>(icon[2 + y * 32 + x]), expected)
          << "pixel " << x << "," << y;
    }
  }
}

TEST_F(FormWindowTest, RepaintWipesForeignDrawingBeforeReturning) {
  TTestForm* form = ShowTestForm();
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  Display* test = session_.Connection();
  const auto client = ClientOnScreen(*form);
  testsupport::PaintBlack(test, form->WindowId(), 400, 400);
  // The black must be on the screen before the pixel is read and before the form repaints over it.
  XSync(test, False);
  ASSERT_EQ(ScreenPixel(client.x + 5, client.y + 5), 0x000000u);

  // No event loop runs between this call and the capture, so a Repaint that merely queued a paint
  // would leave the black in place.
  form->Repaint();
  XSync(platform::XDisplay(), False);  // the server has done what Repaint sent

  const auto image = session_.Capture(client.x, client.y, client.width, client.height);
  int text_pixels = 0;
  for (int y = client.y; y < client.y + client.height; ++y) {
    for (int x = client.x; x < client.x + client.width; ++x) {
      ASSERT_NE(image.At(x, y), 0x000000u)
          << "black left at " << x - client.x << "," << y - client.y;
      // The image is addressed in screen coordinates and the label in client ones, hence the
      // subtraction.
      const bool in_label = form->Label1->BoundsRect().Contains({x - client.x, y - client.y});
      // The button face, 0xF0F0F0, lies above this limit, so the background inside the label is
      // not counted as text.
      if (in_label && image.At(x, y) < 0x808080u)
        ++text_pixels;
    }
  }
  EXPECT_EQ(image.At(client.x + 5, client.y + 5), 0xF0F0F0u) << "the button face";
  EXPECT_GT(text_pixels, 20) << "Label1's caption is drawn";
}

TEST_F(FormWindowTest, ClosingTheMainFormThroughTheWindowManagerEndsTheLoop) {
  std::vector<std::string> events;  // the form's, kept from its last handler
  TTestForm::on_destroy = [&](TTestForm& destroyed) { events = destroyed.events; };
  TTestForm* form = nullptr;
  // Run blocks until the application ends, so whatever happens during it, the close request
  // included, has to come from timers started beforehand.
  platform::Application->CreateForm(form);
  platform::EventLoop& loop = platform::EventLoop::Instance();
  Display* test = session_.Connection();
  bool asked = false;
  const auto closer = loop.StartTimer(10ms, [&] {
    // The request waits for the first paint and is sent once. After that `asked` ends the test
    // before `form` is touched, which matters because the close destroys the form.
    if (asked || form->PaintCount() == 0)
      return;
    asked = true;
    XEvent close{};
    close.xclient.type = ClientMessage;
    close.xclient.window = form->WindowId();
    close.xclient.message_type = XInternAtom(test, "_NET_CLOSE_WINDOW", False);
    close.xclient.format = 32;
    close.xclient.data.l[1] = 2;  // from a pager or task bar
    // Requests to the window manager go to the root window with this event mask, naming the window
    // they concern inside the message.
    XSendEvent(test, session_.Root(), False, SubstructureRedirectMask | SubstructureNotifyMask,
               &close);
    XFlush(test);
  });
  bool timed_out = false;
  // If the close never ends the loop, this makes Run return and the test fail instead of hanging.
  const auto watchdog = loop.StartTimer(10s, [&] {
    timed_out = true;
    platform::Application->Terminate();
  });
  platform::Application->Run();
  // Both callbacks hold references to locals of this test, so the timers must not outlive it.
  loop.StopTimer(closer);
  loop.StopTimer(watchdog);
  EXPECT_TRUE(asked);
  EXPECT_FALSE(timed_out);
  EXPECT_EQ(events, (std::vector<std::string>{"create", "destroy"}));
  EXPECT_EQ(platform::Application->MainForm(), nullptr);
  EXPECT_EQ(platform::Application->ComponentCount(), 0u);
}

TEST_F(FormWindowTest, ScrollBarsAppearWhenTheLabelsDoNotFitAndScrollThem) {
  TTestForm* form = ShowTestForm();
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  Display* test = session_.Connection();
  XResizeWindow(test, form->WindowId(), 100, 30);
  XFlush(test);
  ASSERT_TRUE(
      RunLoopUntil([&] { return form->ClientWidth() == 100 && form->ClientHeight() == 30; }));
  EXPECT_EQ(form->Label1->BoundsRect(), (platform::TRect{112, 32, 143, 45}))
      << "resizing leaves the labels where they are";
  platform::TControlScrollBar& horizontal = form->HorzScrollBar();
  platform::TControlScrollBar& vertical = form->VertScrollBar();
  ASSERT_TRUE(horizontal.IsScrollBarVisible());
  ASSERT_TRUE(vertical.IsScrollBarVisible());
  // Each bar takes 16 pixels from the other direction. The labels reach to 143 and 45 while 84 by
  // 14 stays visible, so the ranges are 59 and 31.
  EXPECT_EQ(horizontal.MaxPosition(), 143 - (100 - 16));
  EXPECT_EQ(vertical.MaxPosition(), 45 - (30 - 16));

  // The horizontal bar's forward arrow sits left of the corner square.
  PointAt(*form, 100 - 16 - 8, 30 - 8);
  session_.Click(1);
  // One arrow click scrolls by 8, and both labels move left by that much: Label1 from 112 to 104.
  ASSERT_TRUE(RunLoopUntil([&] { return horizontal.Position() == 8; }));
  EXPECT_EQ(form->Label1->Left(), 104);
  EXPECT_EQ(form->Label2->Left(), 24);

  session_.Click(5);  // the wheel scrolls the vertical bar
  // A wheel notch scrolls by 24, still inside the range of 31, so Label1's top goes from 32 to 8.
  ASSERT_TRUE(RunLoopUntil([&] { return vertical.Position() == 24; }));
  EXPECT_EQ(form->Label1->Top(), 8);

  // Everything fits again at this size, so the bars go and the scrolled labels must return to
  // their designed places.
  XResizeWindow(test, form->WindowId(), 300, 200);
  XFlush(test);
  ASSERT_TRUE(RunLoopUntil([&] { return !horizontal.IsScrollBarVisible(); }));
  EXPECT_FALSE(vertical.IsScrollBarVisible());
  EXPECT_EQ(form->Label1->BoundsRect(), (platform::TRect{112, 32, 143, 45}));
}

TEST_F(FormWindowTest, HoldingAnArrowKeepsScrollingUntilReleased) {
  TTestForm* form = ShowTestForm();
  Display* test = session_.Connection();
  XResizeWindow(test, form->WindowId(), 100, 30);
  XFlush(test);
  platform::TControlScrollBar& horizontal = form->HorzScrollBar();
  ASSERT_TRUE(RunLoopUntil([&] { return horizontal.IsScrollBarVisible(); }));
  // The end is 143 - 84 = 59 here, several steps away, so one press can reach it only by
  // repeating.
  const int end = horizontal.MaxPosition();
  ASSERT_GT(end, 3 * horizontal.Increment()) << "room for more than one click";

  PointAt(*form, 100 - 16 - 8, 30 - 8);  // the forward arrow
  session_.PressButton(1);
  EXPECT_TRUE(RunLoopUntil([&] { return horizontal.Position() == end; }))
      << "held, the arrow reached only " << horizontal.Position();
  session_.ReleaseButton(1);

  PointAt(*form, 8, 30 - 8);  // the back arrow, clicked once
  session_.Click(1);
  ASSERT_TRUE(RunLoopUntil([&] { return horizontal.Position() < end; }));
  // Two repeat delays pass after the release, long enough for a repeat that was still running to
  // show as a further step.
  RunLoopFor(platform::TControlScrollBar::kRepeatDelay * 2);
  EXPECT_EQ(horizontal.Position(), end - horizontal.Increment()) << "a click does not repeat";
  EXPECT_EQ(form->Label1->Left(), 112 - horizontal.Position());
}

TEST_F(FormWindowTest, DraggingTheThumbScrolls) {
  TTestForm* form = ShowTestForm();
  Display* test = session_.Connection();
  // A height of 70 less the horizontal bar's 16 leaves 54, enough for labels that end at 45. No
  // vertical bar appears, so the full width of 100 stays visible and the range is 43.
  XResizeWindow(test, form->WindowId(), 100, 70);
  XFlush(test);
  ASSERT_TRUE(RunLoopUntil([&] { return form->HorzScrollBar().IsScrollBarVisible(); }));
  ASSERT_FALSE(form->VertScrollBar().IsScrollBarVisible());
  // The thumb moves with the drag, so its place is taken before the press.
  const platform::TRect thumb = form->HorzScrollBar().PartRect(platform::ScrollBarPart::Thumb);
  PointAt(*form, thumb.left + 2, thumb.top + 8);
  session_.PressButton(1);
  PointAt(*form, 100, thumb.top + 8);  // past the end of the track
  session_.ReleaseButton(1);
  // Dragged beyond the track, the thumb stops at the end of the range.
  ASSERT_TRUE(RunLoopUntil([&] { return form->HorzScrollBar().Position() == 143 - 100; }));
  EXPECT_EQ(form->Label1->Left(), 112 - 43);
}

}  // namespace
}  // namespace uitest
