// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xlib.h>

#include <algorithm>
#include <thread>

#include "platform/x11/x_connection.h"

namespace uitest {
namespace {

class HoverTest : public UiTest {
 protected:
  void SetUp() override {
    form_ = ShowTestForm();
    ASSERT_TRUE(WaitForFrameAt(*form_, 545, 333));
    form_->events.clear();
  }

  void PointAtLabel(const platform::TLabel& label) {
    PointAt(*form_, label.Left() + label.Width() / 2, label.Top() + label.Height() / 2);
  }
  // Processes messages, syncing with the server in between, until nothing
  // the server has sent the program waits unread.
  bool ProcessMessagesUntilNothingWaits() {
    Display* program = platform::XDisplay();
    for (int round = 0; round < 100; ++round) {
      platform::Application->ProcessMessages();
      XSync(program, False);
      if (XPending(program) == 0)
        return true;
    }
    return false;
  }
  bool WaitForEvents(std::size_t count) {
    return RunLoopUntil([&] { return form_->events.size() >= count; });
  }

  TTestForm* form_ = nullptr;
};

TEST_F(HoverTest, EachCrossingRaisesOneNoticeLeaveBeforeEnter) {
  PointAtLabel(*form_->Label1);
  ASSERT_TRUE(WaitForEvents(1));
  PointAt(*form_, form_->Label1->Left() + 3, form_->Label1->Top() + 2);  // still on it
  RunLoopFor(100ms);
  PointAtLabel(*form_->Label2);
  ASSERT_TRUE(WaitForEvents(3));
  PointAt(*form_, 5, 5);  // the form's own background
  ASSERT_TRUE(WaitForEvents(4));
  session_.MovePointer(20, 20);  // off the window
  RunLoopFor(100ms);
  EXPECT_EQ(form_->events, (std::vector<std::string>{"enter Label1", "leave Label1", "enter Label2",
                                                     "leave Label2"}));
}

// Pointer notices come from the idle step only: processing messages, as a
// timer tick does, leaves them for later however long it runs.
TEST_F(HoverTest, ProcessMessagesRaisesNoNotices) {
  PointAtLabel(*form_->Label1);
  XSync(session_.Connection(), False);
  // However long messages are processed, the notice waits for the idle step:
  // processed here until the crossing has reached the program and been taken.
  ASSERT_TRUE(ProcessMessagesUntilNothingWaits());
  EXPECT_TRUE(form_->events.empty());
  platform::Application->Idle();
  EXPECT_EQ(form_->events, std::vector<std::string>{"enter Label1"});
}

TEST_F(HoverTest, TimerTicksSeeNoNoticesWhileTheyProcessMessages) {
  // A slow tick may see the next one inside its processing: that one's own
  // record is no notice.
  const auto notices = [&] {
    return std::count_if(form_->events.begin(), form_->events.end(), [](const std::string& e) {
      return e.starts_with("enter") || e.starts_with("leave");
    });
  };
  std::vector<std::ptrdiff_t> seen_inside;
  int crossings = 0;
  form_->on_tick = [&] {
    const std::ptrdiff_t before = notices();
    PointAtLabel(crossings++ % 2 == 0 ? *form_->Label1 : *form_->Label2);
    XSync(session_.Connection(), False);
    platform::Application->ProcessMessages();
    seen_inside.push_back(notices() - before);
  };
  form_->Timer1->SetEnabled(true);
  ASSERT_TRUE(RunLoopUntil([&] { return seen_inside.size() >= 6; }));
  form_->Timer1->SetEnabled(false);
  EXPECT_TRUE(std::all_of(seen_inside.begin(), seen_inside.end(), [](auto n) { return n == 0; }));
  const auto enters = std::count_if(form_->events.begin(), form_->events.end(),
                                    [](const std::string& e) { return e.starts_with("enter"); });
  EXPECT_GE(enters, 2) << "the notices came at the idle steps between ticks";
}

// A button held from the form's background onto a label: the label is
// entered without a notice, and none follows once the button is let go.
TEST_F(HoverTest, NoEnterForAStayBegunWithAButtonHeld) {
  PointAt(*form_, 5, 5);
  RunLoopFor(50ms);
  session_.PressButton(1);
  ASSERT_TRUE(RunLoopUntil([&] { return form_->MouseCaptured(); }));
  PointAtLabel(*form_->Label1);
  RunLoopFor(100ms);
  session_.ReleaseButton(1);
  ASSERT_TRUE(RunLoopUntil([&] { return !form_->MouseCaptured(); }));
  RunLoopFor(100ms);
  EXPECT_TRUE(form_->events.empty());
  PointAtLabel(*form_->Label2);
  ASSERT_TRUE(WaitForEvents(2));
  EXPECT_EQ(form_->events, (std::vector<std::string>{"leave Label1", "enter Label2"}));
}

TEST_F(HoverTest, AWindowAboveTheLabelHidesItFromThePointer) {
  Display* test = session_.Connection();
  const auto client = ClientOnScreen(*form_);
  const ::Window cover =
      XCreateSimpleWindow(test, session_.Root(), client.x, client.y, 300, 100, 0, 0, 0xFFFFFF);
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  XChangeWindowAttributes(test, cover, CWOverrideRedirect, &attributes);
  XMapRaised(test, cover);
  XSync(test, False);
  PointAtLabel(*form_->Label1);
  RunLoopFor(150ms);
  EXPECT_TRUE(form_->events.empty());
  XDestroyWindow(test, cover);
  XSync(test, False);
  ASSERT_TRUE(WaitForEvents(1));
  EXPECT_EQ(form_->events, std::vector<std::string>{"enter Label1"});
}

}  // namespace
}  // namespace uitest
