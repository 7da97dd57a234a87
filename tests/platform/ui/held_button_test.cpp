// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xlib.h>

#include <ostream>

#include "platform/x11/x_connection.h"

namespace uitest {
namespace {

// What the user (or another client) does, one step at a time.
enum class Step {
  kOnLabel1,
  kOnLabel2,
  kOnBackground,
  kPress,
  kRelease,
  kMinimise,
  kRestore,
  // Another client takes the pointer while the button is down, and later
  // lets it go: the release reaches that client, not the window.
  kGrabElsewhere,
  kUngrabElsewhere,
  // The keyboard focus goes to another window; the button stays down.
  kFocusElsewhere,
};

struct HeldButtonCase {
  const char* name;
  std::vector<Step> steps;
  // Everything the form recorded from the first step on, in order. The comparison is exact, so an
  // extra notice fails a case as surely as a missing one.
  std::vector<std::string> events;
};

// gtest prints a parameter through this, so a failure shows the case's name.
std::ostream& operator<<(std::ostream& out, const HeldButtonCase& c) {
  return out << c.name;
}

class HeldButtonTest : public UiTest, public ::testing::WithParamInterface<HeldButtonCase> {
 protected:
  void SetUp() override {
    form_ = ShowTestForm();
    ASSERT_TRUE(WaitForFrameAt(*form_, 545, 333));
    Display* test = session_.Connection();
    other_ = XCreateSimpleWindow(test, session_.Root(), 0, 0, 50, 50, 0, 0, 0);
    XSetWindowAttributes attributes{};
    // Override-redirect keeps a window manager from framing or placing the window. It has to be
    // set before the window is mapped, since that is when a manager steps in.
    attributes.override_redirect = True;
    XChangeWindowAttributes(test, other_, CWOverrideRedirect, &attributes);
    XMapWindow(test, other_);
    // The server must have mapped the window before a step uses it: a pointer grab or a focus
    // change on a window that is not viewable fails.
    XSync(test, False);
    form_->events.clear();
  }

  void TearDown() override {
    // A step that fails between press and release ends the run with the button still down at the
    // server, so it is let go here.
    if (button_down_)
      session_.ReleaseButton(1);
    XUngrabPointer(session_.Connection(), CurrentTime);
    XDestroyWindow(session_.Connection(), other_);
    XSync(session_.Connection(), False);
  }

  void PointAtLabel(const platform::TLabel& label) {
    PointAt(*form_, label.Left() + label.Width() / 2, label.Top() + label.Height() / 2);
  }

  // The sync makes the server act on the test's requests, then the loop gives the program time to
  // handle what follows. The time is fixed because a notice that must not come cannot be waited
  // for.
  void Settle() {
    XSync(session_.Connection(), False);
    RunLoopFor(100ms);
  }

  void Run(Step step) {
    Display* test = session_.Connection();
    switch (step) {
      case Step::kOnLabel1:
        PointAtLabel(*form_->Label1);
        break;
      case Step::kOnLabel2:
        PointAtLabel(*form_->Label2);
        break;
      case Step::kOnBackground:
        PointAt(*form_, 5, 5);
        break;
      case Step::kPress:
        session_.PressButton(1);
        button_down_ = true;
        // Later steps count on the capture having begun, so the press is not done until the form
        // reports it.
        ASSERT_TRUE(RunLoopUntil([&] { return form_->MouseCaptured(); }));
        break;
      case Step::kRelease:
        session_.ReleaseButton(1);
        button_down_ = false;
        break;
      case Step::kMinimise:
        XIconifyWindow(test, form_->WindowId(), DefaultScreen(test));
        XFlush(test);
        ASSERT_TRUE(RunLoopUntil([&] { return form_->Minimized(); }));
        break;
      case Step::kRestore:
        XMapWindow(test, form_->WindowId());
        XFlush(test);
        ASSERT_TRUE(RunLoopUntil([&] { return !form_->Minimized(); }));
        ASSERT_TRUE(WaitForFrameAt(*form_, 545, 333));
        break;
      case Step::kGrabElsewhere:
        // While the window holds the pointer nobody else may grab it; once
        // the program lets go, another client takes it as a window manager
        // or a screen grabber would.
        XUngrabPointer(platform::XDisplay(), CurrentTime);
        // Requests on two connections have no order between them. Without this sync the grab below
        // could reach the server before the ungrab and be refused as already grabbed.
        XSync(platform::XDisplay(), False);
        ASSERT_EQ(XGrabPointer(test, other_, False, ButtonPressMask | ButtonReleaseMask,
                               GrabModeAsync, GrabModeAsync, None, None, CurrentTime),
                  GrabSuccess);
        break;
      case Step::kUngrabElsewhere:
        XUngrabPointer(test, CurrentTime);
        break;
      case Step::kFocusElsewhere:
        // With this revert mode the focus falls back to the pointer root when TearDown destroys
        // the window.
        XSetInputFocus(test, other_, RevertToPointerRoot, CurrentTime);
        break;
    }
    Settle();
  }

  TTestForm* form_ = nullptr;
  ::Window other_ = None;
  // Follows the real button, whichever client receives its release.
  bool button_down_ = false;
};

TEST_P(HeldButtonTest, EntersFollowTheButtonAndWhereItWentDown) {
  for (const Step step : GetParam().steps) {
    Run(step);
    // A failed ASSERT inside Run returns from Run only, so the loop has to stop itself.
    if (HasFatalFailure())
      return;
  }
  EXPECT_EQ(form_->events, GetParam().events);
  EXPECT_EQ(form_->MouseCaptured(), button_down_) << "held while the button is down, only";
}

using enum Step;

// An enter is silent while the button is held, unless the button went down on that same label.
// Pressed on Label1 and moved over Label2 and back, the form records "leave Label1", nothing on
// reaching Label2, then "leave Label2" and "enter Label1". In the first two cases the form never
// sees the release, yet the later "enter Label1" must come.
INSTANTIATE_TEST_SUITE_P(
    Cases, HeldButtonTest,
    ::testing::Values(
        HeldButtonCase{"MinimisedWhileHeld",
                       {kOnBackground, kPress, kMinimise, kRelease, kRestore, kOnLabel1},
                       {"enter Label1"}},
        HeldButtonCase{
            "GrabTakenWhileHeld",
            {kOnBackground, kPress, kGrabElsewhere, kRelease, kUngrabElsewhere, kOnLabel1},
            {"enter Label1"}},
        HeldButtonCase{"FocusLostWhileReallyHeld",
                       {kOnBackground, kPress, kFocusElsewhere, kOnLabel1, kRelease},
                       {}},
        HeldButtonCase{"PressedOnTheLabelOffAndBack",
                       {kOnLabel1, kPress, kOnBackground, kOnLabel1, kRelease},
                       {"enter Label1", "leave Label1", "enter Label1"}},
        HeldButtonCase{"PressedOnTheLabelAcrossTheOtherAndBack",
                       {kOnLabel1, kPress, kOnLabel2, kOnLabel1, kRelease},
                       {"enter Label1", "leave Label1", "leave Label2", "enter Label1"}},
        HeldButtonCase{"PressedOnTheBackgroundThenOntoTheLabel",
                       {kOnBackground, kPress, kOnLabel1, kRelease},
                       {}},
        HeldButtonCase{"PressedOnTheOtherLabelThenOntoTheLabel",
                       {kOnLabel2, kPress, kOnLabel1, kRelease, kOnBackground, kOnLabel1},
                       {"enter Label2", "leave Label2", "leave Label1", "enter Label1"}}),
    [](const ::testing::TestParamInfo<HeldButtonCase>& info) { return info.param.name; });

}  // namespace
}  // namespace uitest
