/*
 * Opens the real error box on an X display and checks what it shows, how it is dismissed and how
 * it treats other windows. Showing the box blocks in a modal loop, so each test first starts a
 * driver whose timers fire inside that loop, find the box by its caption and run the test's action
 * on it. The action sends keys, clicks or messages until it reports that it is done, and the
 * blocking call returns once the box closes. What the driver saw is then copied out for the
 * checks. Window lookups, property reads and sent events go through the test's own connection,
 * apart from the program's.
 */
#include <gtest/gtest.h>

#include "platform/ui/error_box.h"
#include "platform/x11/x_event_source.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <string>
#include <vector>

#include "tests/platform/x11/x_loop_fixture.h"

namespace coretest {
namespace {

// Also the key by which the driver and GoneSoon find the window, so a box opened over this one
// needs a different caption.
constexpr char kCaption[] = "Core box";
// Far beyond what a box needs on a loaded machine, far below ctest's limit.
constexpr auto kRescueAfter = 30s;

// The box runs its own modal loop, so the test acts from a timer inside it,
// through its own connection, as the user would.
class ErrorBoxTest : public XLoopTest {
 protected:
  ErrorBoxTest() : XLoopTest(/*window_manager=*/true), test_display_(session_.Connection()) {}

  // What Find reads from the window the first time it sees it. Only the area is read again later,
  // just before each step of the action.
  struct Box {
    ::Window window = None;
    std::string message;
    std::string wm_class;
    std::vector<long> window_type;
    ::Window transient_for = None;
    testsupport::ScreenRect area;
  };

  // Acts on the box, one step a timer tick; true when done.
  using Action = std::function<bool(const Box& box, int step)>;

  // Drives the box titled `caption` from timers inside its modal loop: once it
  // is up, has the focus and a few more ticks have passed, runs `act` until it
  // is done. A box still up after kRescueAfter fails the test and is
  // destroyed, so that its loop ends.
  class Driver {
   public:
    // Must be constructed before the box is shown, since that call does not return while the box
    // is open. Both timer callbacks hold `this`, which is why the class cannot be copied and the
    // destructor stops them.
    Driver(ErrorBoxTest& test, std::string caption, Action act)
        : test_(test), caption_(std::move(caption)), act_(std::move(act)) {
      tick_ = test_.Loop().StartTimer(20ms, [this] { Tick(); });
      rescue_ = test_.Loop().StartTimer(kRescueAfter, [this] { Rescue(); });
    }
    ~Driver() {
      test_.Loop().StopTimer(tick_);
      test_.Loop().StopTimer(rescue_);
    }
    Driver(const Driver&) = delete;
    Driver& operator=(const Driver&) = delete;

    const std::optional<Box>& Shown() const { return box_; }
    bool Acted() const { return acted_; }
    int Steps() const { return steps_; }
    int TicksSeenOpen() const { return ticks_seen_open_; }

   private:
    void Tick() {
      if (!box_)
        box_ = test_.Find(caption_);
      // The action may open a box of its own, whose loop runs this timer too.
      if (!box_ || acted_ || acting_)
        return;
      // The action mostly types keys, which go to whichever window has the focus. Ticks without
      // the focus are not counted, but they do not reset the count either.
      if (!test_.HasFocus(box_->window))
        return;
      had_focus_ = true;
      // The first two focused ticks only count. The third runs step 0, the fourth step 1, and so
      // on until the action returns true.
      if (++ticks_seen_open_ < 3)
        return;
      // The box may have been moved or resized since Find first saw it.
      box_->area = testsupport::ClientAreaOnScreen(test_.test_display_, box_->window);
      acting_ = true;
      // The step is counted before the action runs, so a Rescue that fires from a loop nested in
      // the action includes the step still running.
      acted_ = act_(*box_, steps_++);
      acting_ = false;
    }

    void Rescue() {
      // Looked up afresh because the box may be open without Tick having found it. The window
      // found earlier is the fallback when the name finds nothing.
      const auto named = testsupport::FindWindowByName(test_.test_display_, caption_, 0ms);
      const ::Window window = named ? *named : box_ ? box_->window : None;
      // The failure is recorded once, even if the timer fires again, while destroying the window
      // is tried each time.
      if (!rescued_) {
        ADD_FAILURE() << "the box \"" << caption_
                      << "\" was not dismissed: " << (box_ ? "seen" : "never seen") << ", "
                      << (had_focus_ ? "had the focus" : "never had the focus") << ", " << steps_
                      << " steps taken, last one " << (acting_ ? "still running" : "done");
      }
      rescued_ = true;
      if (window == None)
        return;
      XDestroyWindow(test_.test_display_, window);
      XSync(test_.test_display_, False);
    }

    ErrorBoxTest& test_;
    std::string caption_;
    Action act_;
    platform::EventLoop::TimerId tick_ = 0;
    platform::EventLoop::TimerId rescue_ = 0;
    std::optional<Box> box_;
    bool had_focus_ = false;
    bool acting_ = false;
    bool acted_ = false;
    bool rescued_ = false;
    int ticks_seen_open_ = 0;
    int steps_ = 0;
  };

  // Shows the box and drives it with `act`. Returns what was seen.
  std::optional<Box> ShowAndAct(const std::string& message, const Action& act,
                                ::Window owner = None) {
    // Lives across the blocking call below. It goes away on return, so the step count and the box
    // are copied out of it first.
    const Driver driver(*this, kCaption, act);
    if (owner == None) {
      platform::ShowErrorBox(kCaption, message);
    } else {
      platform::ShowErrorBox(kCaption, message, owner);
    }
    steps_ = driver.Steps();
    EXPECT_TRUE(driver.Acted());
    EXPECT_GE(driver.TicksSeenOpen(), 3) << "timers stopped while the box was open";
    return driver.Shown();
  }

  std::optional<Box> Find(const std::string& caption) {
    const auto window = testsupport::FindWindowByName(test_display_, caption, 0ms);
    if (!window)
      return std::nullopt;
    Box box;
    box.window = *window;
    // The fallback text tells a missing property apart from an empty message.
    box.message =
        testsupport::ReadStringProperty(test_display_, *window, platform::kErrorBoxMessageProperty)
            .value_or("(none)");
    box.wm_class = testsupport::ReadStringProperty(test_display_, *window, "WM_CLASS").value_or("");
    box.window_type =
        testsupport::ReadCardinalProperty(test_display_, *window, "_NET_WM_WINDOW_TYPE");
    // Without the hint on the window, transient_for stays None.
    XGetTransientForHint(test_display_, *window, &box.transient_for);
    box.area = testsupport::ClientAreaOnScreen(test_display_, *window);
    return box;
  }

  bool HasFocus(::Window window) {
    ::Window focus = None;
    int revert = 0;
    XGetInputFocus(test_display_, &focus, &revert);
    // Only the box's own window counts; focus on a child window or on the root gives false.
    return focus == window;
  }

  ::Window OkButton(::Window box) {
    ::Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    ::Window ok = None;
    // Xlib allocates the child list, so it has to be released with XFree; it is null when there
    // are no children.
    XQueryTree(test_display_, box, &root, &parent, &children, &count);
    for (unsigned i = 0; i < count; ++i) {
      // The button is recognised by its window name. The result is None when no child is called
      // OK.
      if (testsupport::ReadStringProperty(test_display_, children[i], "WM_NAME") == "OK") {
        ok = children[i];
      }
    }
    if (children != nullptr)
      XFree(children);
    return ok;
  }

  // Sends the WM_DELETE_WINDOW client message a window manager uses to ask for a close. With an
  // empty event mask the server delivers it to the client that created the window, whatever events
  // that client selected.
  void CloseFromWindowManager(::Window window) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = XInternAtom(test_display_, "WM_PROTOCOLS", False);
    event.xclient.format = 32;
    event.xclient.data.l[0] =
        static_cast<long>(XInternAtom(test_display_, "WM_DELETE_WINDOW", False));
    event.xclient.data.l[1] = CurrentTime;
    XSendEvent(test_display_, window, False, NoEventMask, &event);
    XSync(test_display_, False);
  }

  // The program destroys the box on another connection, so the server may still list it for a
  // moment when this one asks.
  bool GoneSoon() {
    return testsupport::WaitUntil(
        [&] { return !testsupport::FindWindowByName(test_display_, kCaption, 0ms); }, 5s);
  }

  // Only acting through the keyboard or pointer: done at once.
  static Action Once(std::function<void(const Box&)> act) {
    // Captures `act` by value, because the returned action outlives the parameter.
    return [act](const Box& box, int) {
      act(box);
      return true;
    };
  }

  Display* test_display_;
  // Steps taken in the latest ShowAndAct. A count of 2 shows that the box was still open after
  // step 0.
  int steps_ = 0;
};

// The order must match kNames below, which is indexed by the enumerator's value: kOkClick is 3 and
// gives "OkClick".
enum class Dismissal { kEnter, kEscape, kSpace, kOkClick, kWindowManagerClose };

std::string DismissalName(const ::testing::TestParamInfo<Dismissal>& info) {
  static const char* const kNames[] = {"Enter", "Escape", "Space", "OkClick", "WindowManagerClose"};
  return kNames[static_cast<int>(info.param)];
}

class ErrorBoxDismissal : public ErrorBoxTest, public ::testing::WithParamInterface<Dismissal> {};

TEST_P(ErrorBoxDismissal, ShowsCaptionAndMessageUntilDismissed) {
  const std::string message = "Not enough timers available.";
  const auto box = ShowAndAct(message, Once([&](const Box& shown) {
                                switch (GetParam()) {
                                  case Dismissal::kEnter:
                                    session_.TapKey(XK_Return);
                                    break;
                                  case Dismissal::kEscape:
                                    session_.TapKey(XK_Escape);
                                    break;
                                  case Dismissal::kSpace:
                                    session_.TapKey(XK_space);
                                    break;
                                  case Dismissal::kOkClick: {
                                    const auto ok = testsupport::ClientAreaOnScreen(
                                        test_display_, OkButton(shown.window));
                                    session_.MovePointer(ok.x + ok.width / 2, ok.y + ok.height / 2);
                                    session_.Click(Button1);
                                    break;
                                  }
                                  case Dismissal::kWindowManagerClose:
                                    CloseFromWindowManager(shown.window);
                                    break;
                                }
                              }));
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->message, message);
  // WM_CLASS holds two strings, each ended by a NUL: 10 + 1 + 10 + 1 = 22 bytes. The length is
  // given because construction from a plain literal would stop at the first NUL.
  EXPECT_EQ(box->wm_class, std::string("hoverpulse\0Hoverpulse\0", 22));
  EXPECT_EQ(box->window_type, (std::vector<long>{static_cast<long>(XInternAtom(
                                  test_display_, "_NET_WM_WINDOW_TYPE_DIALOG", False))}));
  // Even with no owner passed, the box names some window it is transient for.
  EXPECT_NE(box->transient_for, static_cast<::Window>(None));
  EXPECT_TRUE(GoneSoon());
}

INSTANTIATE_TEST_SUITE_P(Ways, ErrorBoxDismissal,
                         ::testing::Values(Dismissal::kEnter, Dismissal::kEscape, Dismissal::kSpace,
                                           Dismissal::kOkClick, Dismissal::kWindowManagerClose),
                         DismissalName);

TEST_F(ErrorBoxTest, AClickReleasedOutsideTheButtonDoesNotDismiss) {
  ShowAndAct("Careful.", [&](const Box& shown, int step) {
    if (step == 0) {
      const auto ok = testsupport::ClientAreaOnScreen(test_display_, OkButton(shown.window));
      session_.MovePointer(ok.x + ok.width / 2, ok.y + ok.height / 2);
      session_.PressButton(Button1);
      // 20 pixels past the button's right edge, so the press lands on the button and the release
      // does not.
      session_.MovePointer(ok.x + ok.width + 20, ok.y + ok.height / 2);
      session_.ReleaseButton(Button1);
      return false;
    }
    // Still here a tick later, so the release did not dismiss it.
    session_.TapKey(XK_Escape);
    return true;
  });
  EXPECT_EQ(steps_, 2);
  EXPECT_TRUE(GoneSoon());
}

// An error raised by a timer while a box is up opens a second box over it.
TEST_F(ErrorBoxTest, ABoxOpenedOverAnotherClosesFirstAndGivesTheOuterBackItsKeys) {
  bool inner_seen = false;
  const auto box = ShowAndAct("Outer.", [&](const Box&, int step) {
    if (step == 0) {
      // A second driver with its own caption handles the inner box. The outer driver's ticks do
      // nothing meanwhile, because its action is still running.
      const Driver inner(*this, "Inner", Once([&](const Box&) { session_.TapKey(XK_Escape); }));
      platform::ShowErrorBox("Inner", "Inner.");
      inner_seen = inner.Acted();
      return false;
    }
    // Only reached once the outer box has the focus back; its Escape must
    // not be held back as input for another window.
    session_.TapKey(XK_Escape);
    return true;
  });
  EXPECT_TRUE(inner_seen);
  EXPECT_EQ(steps_, 2);
  EXPECT_TRUE(GoneSoon());
}

TEST_F(ErrorBoxTest, PaintsAnErrorIconBesideTheMessage) {
  testsupport::Image image;
  testsupport::ScreenRect area;
  ShowAndAct("Painted.", Once([&](const Box& shown) {
               area = shown.area;
               // Captured before the Escape, while the box is still on the screen.
               image = session_.Capture(area.x, area.y, area.width, area.height);
               session_.TapKey(XK_Escape);
             }));
  ASSERT_GT(image.width, 0);
  // The icon: a red disc with a white cross through its centre.
  const int icon_x = area.x + 12;
  const int icon_y = area.y + 12;
  // Offsets within the 32-pixel icon: (16, 16) is its centre, on the white cross, while (4, 16)
  // and (16, 4) lie on the disc clear of the cross.
  EXPECT_EQ(image.At(icon_x + 16, icon_y + 16), 0xFFFFFFu);
  EXPECT_EQ(image.At(icon_x + 4, icon_y + 16), 0xE81123u);
  EXPECT_EQ(image.At(icon_x + 16, icon_y + 4), 0xE81123u);
  // The message: dark text on the face colour, right of the icon.
  int dark_pixels = 0;
  // The rows stop at 12 + 32 = 44, the icon's bottom edge and above the button. The columns start
  // 42 past the icon's left edge, which is its 32 pixels and a 10-pixel gap.
  for (int y = area.y; y < area.y + 44; ++y) {
    for (int x = icon_x + 42; x < area.x + area.width; ++x) {
      // Tests the lowest colour byte. The disc's red has 0x23 there and would count as dark too,
      // so the scan has to stay right of the icon.
      dark_pixels += (image.At(x, y) & 0xFF) < 0x60 ? 1 : 0;
    }
  }
  EXPECT_GT(dark_pixels, 20);
}

TEST_F(ErrorBoxTest, OverAnOwnerItIsTransientForItAndKeepsItsInputAway) {
  Display* display = platform::XDisplay();
  const ::Window owner = XCreateSimpleWindow(display, platform::XRoot(), 100, 100, 400, 300, 0, 0,
                                             WhitePixel(display, platform::XScreen()));
  XSelectInput(display, owner, KeyPressMask | ButtonPressMask | StructureNotifyMask);
  XStoreName(display, owner, "Owner");
  XMapWindow(display, owner);
  std::vector<int> owner_input;
  platform::SetWindowHandler(owner, [&](XEvent& event) {
    // Structure events such as mapping are selected as well, but they are not input and must not
    // spoil the check for an empty list.
    if (event.type == ButtonPress || event.type == KeyPress || event.type == ClientMessage) {
      owner_input.push_back(event.type);
    }
  });
  // The handler refers to owner_input, so it must be removed before that vector goes. Being
  // declared later, this is destroyed first, also when an ASSERT returns early.
  const struct HandlerRemover {
    ::Window window;
    ~HandlerRemover() { platform::RemoveWindowHandler(window); }
  } remover{owner};
  ASSERT_TRUE(RunUntil(
      [&] { return testsupport::FindWindowByName(test_display_, "Owner", 0ms).has_value(); }));
  XEvent press{};
  press.xbutton.type = ButtonPress;
  press.xbutton.window = owner;
  press.xbutton.button = Button1;

  const auto box = ShowAndAct("Modal.", Once([&](const Box&) {
                                XSendEvent(test_display_, owner, False, ButtonPressMask, &press);
                                CloseFromWindowManager(owner);
                                session_.TapKey(XK_Escape);  // reaches the box after the two above
                              }),
                              owner);
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->transient_for, owner);
  const auto owner_area = testsupport::ClientAreaOnScreen(test_display_, owner);
  // Compares the centres of box and owner, allowing 30 pixels of difference.
  EXPECT_NEAR(box->area.x + box->area.width / 2, owner_area.x + owner_area.width / 2, 30);
  EXPECT_NEAR(box->area.y + box->area.height / 2, owner_area.y + owner_area.height / 2, 30);
  EXPECT_TRUE(owner_input.empty());
  // Once the box is gone, the owner hears again.
  XSendEvent(test_display_, owner, False, ButtonPressMask, &press);
  XSync(test_display_, False);
  // Shows that the empty list above came from the open box and not from a handler that never
  // receives such a press.
  EXPECT_TRUE(RunUntil([&] { return !owner_input.empty(); }));
}

}  // namespace
}  // namespace coretest
