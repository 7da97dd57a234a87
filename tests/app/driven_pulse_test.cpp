// The program's own form and handlers in-process on every desktop, each step
// of the pulse driven by the test: a tick happens when the test calls the
// timer's handler, and the test then waits until the screen shows exactly
// what that tick must show. Nothing depends on how fast the desktop shows it.

// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/x11/x_connection.h"
#include "tests/app/desktops.h"
#include "tests/app/form_in_process.h"
#include "tests/app/pulse_observer.h"

namespace e2e {
namespace {

constexpr Point kLabel1{112, 32};
constexpr Point kLabel2{32, 32};
constexpr int kLabelWidth = 31;

enum class Do { kEnter1, kLeave1, kTick1, kEnter2, kLeave2, kTick2, kMove, kMinimise, kScroll };

std::string Describe(Do act) {
  static const char* const kNames[] = {"Label1 entered", "Label1 left",      "Timer1 ticks",
                                       "Label2 entered", "Label2 left",      "Timer2 ticks",
                                       "window moved",   "window minimised", "scrolled to the end"};
  return kNames[static_cast<int>(act)];
}

struct TimerState {
  int counter;
  bool enabled;
};

struct Step {
  Do act;
  // What each label shows once a tick is done (a label no longer watched,
  // or a minimised window, leaves its field unread).
  Seen label1 = Seen::kNothing;
  Seen label2 = Seen::kNothing;
  std::optional<TimerState> timer1 = std::nullopt;
  std::optional<TimerState> timer2 = std::nullopt;
  // Nothing of the pulse is left anywhere on the client area.
  bool client_area_clean = false;
  // While the window is minimised: the steps whose outlines show where
  // Label1 was, over the desktop's background, when they are drawn on the
  // root window (which nothing repaints there) and on an overlay (which each
  // repaint wipes).
  std::vector<int> left_on_root = {};
  std::vector<int> left_on_overlay = {};
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
  bool moves_the_window = false;
  bool resizes_the_window = false;
  bool minimises_the_window = false;
};

// Darker by more than the rounding the comparisons allow, in some channel.
bool Darker(std::uint32_t colour, std::uint32_t than) {
  for (int shift : {16, 8, 0}) {
    if (static_cast<int>((than >> shift) & 0xFF) - static_cast<int>((colour >> shift) & 0xFF) > 1)
      return true;
  }
  return false;
}

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const auto& part : parts)
    steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

// Ticks of one label's timer showing its steps `first` to `last` alone.
std::vector<Step> Label1Steps(int first, int last) {
  std::vector<Step> steps;
  for (int step = first; step <= last; ++step)
    steps.push_back({.act = Do::kTick1, .label1 = StepSeen(step)});
  return steps;
}

std::vector<Step> Label2Steps(int first, int last) {
  std::vector<Step> steps;
  for (int step = first; step <= last; ++step)
    steps.push_back({.act = Do::kTick2, .label2 = StepSeen(step)});
  return steps;
}

const Step kLabel1CycleGoesOn{.act = Do::kTick1,
                              .timer1 = TimerState{.counter = 0, .enabled = true}};
const Step kLabel1CycleEnds{.act = Do::kTick1,
                            .timer1 = TimerState{.counter = 0, .enabled = false},
                            .client_area_clean = true};
const Step kLabel2CycleEnds{.act = Do::kTick2,
                            .timer2 = TimerState{.counter = 0, .enabled = false},
                            .client_area_clean = true};

const Scenario kScenarios[] = {
    {.name = "ContinuousHoverRepeatsWithNoGap",
     .steps = Join({{{.act = Do::kEnter1}},
                    Label1Steps(1, 5),
                    {kLabel1CycleGoesOn},
                    Label1Steps(1, 5),
                    {kLabel1CycleGoesOn, {.act = Do::kLeave1}},
                    Label1Steps(1, 5),
                    {kLabel1CycleEnds}})},
    {.name = "LeavingMidCycleFinishesTheCycleThenStops",
     .steps = Join({{{.act = Do::kEnter1}},
                    Label1Steps(1, 2),
                    {{.act = Do::kLeave1}},
                    Label1Steps(3, 5),
                    {kLabel1CycleEnds}})},
    // Each tick's repaint wipes the other label's outline; each outline has
    // the alpha of its own pair's step.
    {.name = "BothLabelsPulseAtOnceEachWithItsOwnAlpha",
     .steps = Join({{{.act = Do::kEnter1}},
                    Label1Steps(1, 3),
                    {{.act = Do::kEnter2},
                     {.act = Do::kTick2, .label2 = Seen::kStep1},
                     {.act = Do::kTick1, .label1 = Seen::kStep4},
                     {.act = Do::kTick2, .label2 = Seen::kStep2},
                     {.act = Do::kTick2, .label2 = Seen::kStep3},
                     {.act = Do::kTick1, .label1 = Seen::kStep5},
                     {.act = Do::kLeave1},
                     {.act = Do::kTick2, .label2 = Seen::kStep4},
                     {.act = Do::kTick1, .timer1 = TimerState{.counter = 0, .enabled = false}},
                     {.act = Do::kLeave2},
                     {.act = Do::kTick2, .label2 = Seen::kStep5},
                     kLabel2CycleEnds}})},
    {.name = "NothingIsLeftOnTheClientAreaAfterTheSixthTick",
     .steps = Join({{{.act = Do::kEnter1},
                     {.act = Do::kEnter2},
                     {.act = Do::kTick1, .label1 = Seen::kStep1},
                     {.act = Do::kTick2, .label2 = Seen::kStep1},
                     {.act = Do::kLeave1},
                     {.act = Do::kLeave2},
                     {.act = Do::kTick1, .label1 = Seen::kStep2},
                     {.act = Do::kTick1, .label1 = Seen::kStep3},
                     {.act = Do::kTick1, .label1 = Seen::kStep4},
                     {.act = Do::kTick1, .label1 = Seen::kStep5},
                     kLabel1CycleEnds},
                    Label2Steps(2, 5),
                    {kLabel2CycleEnds}})},
    // Narrower than the labels' extent: a horizontal scroll bar appears, and
    // scrolling to its end moves Label2 left, its pulse with it.
    {.name = "ScrolledLabelTakesThePulseAlong",
     .steps = Join({{{.act = Do::kScroll}, {.act = Do::kEnter2}},
                    Label2Steps(1, 5),
                    {{.act = Do::kLeave2}, kLabel2CycleEnds}}),
     .resizes_the_window = true},
    // The window goes while the pulse still shows step 2 where it was; the
    // next tick's outline surrounds the label at its new place.
    {.name = "MovedWindowTakesThePulseAlong",
     .steps = Join({{{.act = Do::kEnter1}},
                    Label1Steps(1, 2),
                    {{.act = Do::kMove}},
                    Label1Steps(3, 3),
                    {{.act = Do::kLeave1}},
                    Label1Steps(4, 5),
                    {kLabel1CycleEnds}}),
     .moves_the_window = true},
    // Minimised at step 2: the remaining ticks still draw where the label
    // was. On the root window the unmapped window's repaints take none of
    // them away; on an overlay each lasts until the next tick's repaint, and
    // the repaint that ends the cycle leaves nothing.
    {.name = "MinimisedMidCycleTheRemainingTicksLandAtTheRestoredPosition",
     .steps = Join({{{.act = Do::kEnter1}},
                    Label1Steps(1, 2),
                    {{.act = Do::kMinimise},
                     {.act = Do::kTick1, .left_on_root = {3}, .left_on_overlay = {3}},
                     {.act = Do::kTick1, .left_on_root = {3, 4}, .left_on_overlay = {4}},
                     {.act = Do::kLeave1},
                     {.act = Do::kTick1, .left_on_root = {3, 4, 5}, .left_on_overlay = {5}},
                     {.act = Do::kTick1,
                      .timer1 = TimerState{.counter = 0, .enabled = false},
                      .left_on_root = {3, 4, 5},
                      .left_on_overlay = {}}}}),
     .minimises_the_window = true},
};

std::string Name(const Scenario& scenario, std::size_t step_index, const Step& step) {
  return std::string(scenario.name) + ", step " + std::to_string(step_index + 1) + " (" +
         Describe(step.act) + ")";
}

// One run of a scenario on the form; each step waits for what it must show.
class ScenarioRun {
 public:
  ScenarioRun(FormInProcess& form, bool on_overlay) : form_(form), on_overlay_(on_overlay) {
    ForgetEveryPulse();
  }

  // The window painted afresh (its last change may still wait for its
  // paint), the screen showing it, and the pulse-free pictures taken.
  bool Begin() {
    form_.HandlePending();
    Form1->Repaint();
    if (!form_.Settle())
      return false;
    label1_ = form_.Observe(kLabel1);
    label2_ = form_.Observe({kLabel2.x - Form1->HorzScrollBar().Position(), kLabel2.y});
    label1_->TakeReference();
    label2_->TakeReference();
    clean_ = CaptureClientArea();
    return true;
  }

  // As the window opened: a scenario that stopped half way leaves the
  // next one nothing of its counters, hover or timers.
  static void ForgetEveryPulse() {
    for (platform::TLabel* label : {Form1->Label1, Form1->Label2})
      label->SetTag(0);
    for (platform::TTimer* timer : {Form1->Timer1, Form1->Timer2}) {
      timer->SetEnabled(false);
      timer->SetTag(0);
    }
  }

  // Undoes what a scenario changed that the next one would inherit.
  void End() { ScrollBack(); }

  // False when the step never showed what it must; the scenario then stops.
  bool Perform(const Step& step) {
    switch (step.act) {
      case Do::kEnter1:
        Form1->Label1MouseEnter(nullptr);
        return true;
      case Do::kLeave1:
        Form1->Label1MouseLeave(nullptr);
        return true;
      case Do::kEnter2:
        Form1->Label2MouseEnter(nullptr);
        return true;
      case Do::kLeave2:
        Form1->Label2MouseLeave(nullptr);
        return true;
      case Do::kTick1:
      case Do::kTick2:
        return Tick(step);
      case Do::kMove:
        return Move();
      case Do::kMinimise:
        return Minimise();
      case Do::kScroll:
        return Scroll();
    }
    return false;
  }

 private:
  testsupport::Image CaptureClientArea() {
    const auto area = form_.ClientArea();
    return form_.Session().Capture(area.x, area.y, area.width, area.height);
  }

  bool Tick(const Step& step) {
    if (!minimised_at_ && !form_.RunUntil([&] { return form_.KnowsItsPlace(); })) {
      ADD_FAILURE() << "the program never learnt where its window is";
      return false;
    }
    if (step.act == Do::kTick1)
      Form1->Timer1Timer(nullptr);
    else
      Form1->Timer2Timer(nullptr);
    XSync(platform::XDisplay(), False);
    const bool shown = minimised_at_ ? ShowsOutlinesLeft(step) : ShowsSteps(step);
    ExpectTimer(*Form1->Timer1, step.timer1, "Timer1");
    ExpectTimer(*Form1->Timer2, step.timer2, "Timer2");
    return shown;
  }

  static void ExpectTimer(const platform::TTimer& timer, const std::optional<TimerState>& want,
                          const char* name) {
    if (!want)
      return;
    EXPECT_EQ(timer.Tag(), want->counter) << name << "'s counter";
    EXPECT_EQ(timer.Enabled(), want->enabled) << name << " enabled";
  }

  bool ShowsSteps(const Step& step) {
    std::string seen1, seen2, left_over;
    const bool shown = form_.RunUntil([&] {
      Seen now1 = step.label1, now2 = step.label2;
      std::string mismatch1, mismatch2;
      if (label1_)
        now1 = label1_->Look(&mismatch1);
      if (label2_)
        now2 = label2_->Look(&mismatch2);
      seen1 = e2e::Describe(now1) + " " + mismatch1;
      seen2 = e2e::Describe(now2) + " " + mismatch2;
      if (now1 != step.label1 || now2 != step.label2)
        return false;
      left_over = "something of the pulse is left on the client area";
      return !step.client_area_clean || CaptureClientArea().pixels == clean_.pixels;
    });
    if (!shown) {
      ADD_FAILURE() << "the screen never showed Label1 " << e2e::Describe(step.label1)
                    << " and Label2 " << e2e::Describe(step.label2) << "; last seen Label1 "
                    << seen1 << ", Label2 " << seen2 << " " << left_over;
    }
    return shown;
  }

  testsupport::Image CaptureWhereLabel1Was() {
    const auto area = label1_->AreaFor(*minimised_at_);
    return form_.Session().Capture(area.x, area.y, area.width, area.height);
  }

  bool ShowsOutlinesLeft(const Step& step) {
    const std::vector<int>& left = on_overlay_ ? step.left_on_overlay : step.left_on_root;
    std::string first;
    int count = 0;
    testsupport::Image now;
    const bool shown = form_.RunUntil([&] {
      now = CaptureWhereLabel1Was();
      count = MismatchesBehind(now, left, &first);
      return count == 0;
    });
    if (!shown) {
      ADD_FAILURE() << "where Label1 was, the desktop never showed just the outlines of steps "
                    << testing::PrintToString(left) << ": " << count << " pixels off, first "
                    << first;
      return false;
    }
    ForgetStep2(now);
    return true;
  }

  bool Move() {
    const Point before = form_.ClientOrigin();
    const auto moved = [&] {
      const Point now = form_.ClientOrigin();
      return (now.x != before.x || now.y != before.y) && form_.KnowsItsPlace();
    };
    form_.Moved();
    MoveOuterTo(300, 200);
    if (!form_.RunUntil(moved)) {
      ADD_FAILURE() << "the window never moved";
      return false;
    }
    if (!form_.Settle()) {
      ADD_FAILURE() << "the screen never showed the moved window";
      return false;
    }
    return true;
  }

  // The desktop places its own frame there, one X knows nothing of: once
  // the window has moved, a second move makes up the difference.
  void MoveOuterTo(int x, int y) {
    testsupport::XSession& session = form_.Session();
    // Read first: the desktop's command may have moved the window by the
    // time it returns.
    const Point before = OuterCorner();
    if (!session.MoveWindowsOfClass("Hoverpulse", x, y)) {
      testsupport::RequestFrameMove(session.Connection(), form_.Window(), x, y);
      return;
    }
    form_.RunUntil([&] {
      const Point now = OuterCorner();
      return now.x != before.x || now.y != before.y;
    });
    const Point now = OuterCorner();
    if (now.x != x || now.y != y)
      session.MoveWindowsOfClass("Hoverpulse", 2 * x - now.x, 2 * y - now.y);
  }

  std::vector<long> FrameExtents() {
    auto extents = testsupport::ReadCardinalProperty(form_.Session().Connection(), form_.Window(),
                                                     "_NET_FRAME_EXTENTS");
    if (extents.size() != 4)
      extents.assign(4, 0);
    return extents;
  }

  Point OuterCorner() {
    const Point client = form_.ClientOrigin();
    const auto extents = FrameExtents();
    return {client.x - static_cast<int>(extents[0]), client.y - static_cast<int>(extents[2])};
  }

  // Before it goes, the window's repaint has wiped step 1's outline: a
  // pixel on it shows the form's colour, not the outline over it (nor the
  // desktop behind, which the unmap uncovers).
  bool Minimise() {
    const Point client = form_.ClientOrigin();
    const OutlinePixels first = ExpectedOutline(client, kLabel1, 1);
    const auto pixel = form_.Session().Capture(first.left + 3, first.bottom, 1, 1);
    const auto clean = clean_.At(first.left + 3, first.bottom);
    EXPECT_EQ(pixel.At(first.left + 3, first.bottom), clean)
        << "step 1's outline was not wiped by the next tick's repaint";

    // Openbox's desktop shows the root window's own background.
    Display* display = form_.Session().Connection();
    XSetWindowBackground(display, form_.Session().Root(), 0xFFFFFF);
    XClearWindow(display, form_.Session().Root());
    XIconifyWindow(display, form_.Window(), DefaultScreen(display));
    XSync(display, False);
    minimised_at_ = client;
    if (!TakeBehindReference())
      return false;
    // On an overlay step 2's outline lasts until the next repaint.
    reference_holds_step2_ = on_overlay_;
    return LightEnough();
  }

  // Gone once the desktop counts the window as minimised (some keep it
  // mapped) and the spot where Label1 was shows nothing as the window had
  // it (an animation still shows parts of it) and the same picture in
  // several captures in a row (a fading window changes from one to the
  // next): whatever the desktop shows there is then the reference the
  // remaining outlines are judged over.
  bool TakeBehindReference() {
    constexpr int kSameInARow = 5;
    int same = 0;
    std::string why;
    const bool gone = form_.RunUntil([&] {
      if (!CountsAsMinimised()) {
        why = "it stayed viewable and not iconic";
        return false;
      }
      auto behind = CaptureWhereLabel1Was();
      if (ShowsSomeOfTheWindow(behind)) {
        why = "the spot where it was still showed some of it";
        same = 0;
        return false;
      }
      same = behind.pixels == behind_.pixels ? same + 1 : 1;
      behind_ = std::move(behind);
      why = "the spot where it was never showed the same picture " + std::to_string(kSameInARow) +
            " times in a row";
      return same >= kSameInARow;
    });
    if (!gone)
      ADD_FAILURE() << "the window never went: " << why;
    return gone;
  }

  bool CountsAsMinimised() {
    Display* display = form_.Session().Connection();
    const auto state = testsupport::ReadCardinalProperty(display, form_.Window(), "WM_STATE");
    return !testsupport::Viewable(display, form_.Window()) ||
           (!state.empty() && state.front() == IconicState);
  }

  bool ShowsSomeOfTheWindow(const testsupport::Image& spot) const {
    for (int y = spot.y; y < spot.y + spot.height; ++y) {
      for (int x = spot.x; x < spot.x + spot.width; ++x) {
        if (spot.At(x, y) == clean_.At(x, y))
          return true;
      }
    }
    return false;
  }

  // On black the outlines would match the background and the checks could
  // not fail.
  bool LightEnough() {
    const auto too_dark = std::find_if(behind_.pixels.begin(), behind_.pixels.end(), [](auto c) {
      return !Darker(Blended(c, ExpectedAlpha(5)), c);
    });
    if (too_dark == behind_.pixels.end())
      return true;
    ADD_FAILURE() << "the desktop's background " << std::hex << *too_dark
                  << " is too dark for the faintest outline to show";
    return false;
  }

  // What a pixel where Label1 was must show after a tick while minimised:
  // the reference with the outlines of `drawn` over it, and step 2's
  // outline, which the reference may still hold, wiped to what the
  // reference shows through it.
  bool AsExpectedBehind(int x, int y, std::uint32_t now, const std::vector<int>& drawn) const {
    const std::uint32_t under = behind_.At(x, y);
    if (reference_holds_step2_ && OnOutline(2, x, y))
      return Near(Blended(now, ExpectedAlpha(2)), under);
    std::uint32_t want = under;
    for (int step : drawn) {
      if (OnOutline(step, x, y))
        want = Blended(want, ExpectedAlpha(step));
    }
    return Near(now, want);
  }

  bool OnOutline(int step, int x, int y) const {
    const OutlinePixels o = ExpectedOutline(*minimised_at_, kLabel1, step);
    const bool inside = x >= o.left && x <= o.right && y >= o.top && y <= o.bottom;
    return inside && (x == o.left || x == o.right || y == o.top || y == o.bottom);
  }

  static bool Near(std::uint32_t a, std::uint32_t b) { return !Darker(a, b) && !Darker(b, a); }

  int MismatchesBehind(const testsupport::Image& now, const std::vector<int>& drawn,
                       std::string* first) const {
    int count = 0;
    for (int y = now.y; y < now.y + now.height; ++y) {
      for (int x = now.x; x < now.x + now.width; ++x) {
        if (AsExpectedBehind(x, y, now.At(x, y), drawn))
          continue;
        if (count++ == 0) {
          std::ostringstream where;
          where << "at (" << x << "," << y << "): " << std::hex << now.At(x, y) << " over "
                << behind_.At(x, y);
          *first = where.str();
        }
      }
    }
    return count;
  }

  // Once step 2's outline is shown wiped, the reference takes what shows
  // through where it was.
  void ForgetStep2(const testsupport::Image& now) {
    if (!reference_holds_step2_)
      return;
    for (int y = now.y; y < now.y + now.height; ++y) {
      for (int x = now.x; x < now.x + now.width; ++x) {
        if (OnOutline(2, x, y))
          behind_.pixels[(y - behind_.y) * behind_.width + (x - behind_.x)] = now.At(x, y);
      }
    }
    reference_holds_step2_ = false;
  }

  static constexpr int kLabelsRight = kLabel1.x + kLabelWidth;

  // The desktop's own resize where it takes commands (sway ignores a
  // client's request), the request elsewhere.
  void ResizeOuter(int width, int height) {
    const auto extents = FrameExtents();
    const int client_width = width - static_cast<int>(extents[0] + extents[1]);
    const int client_height = height - static_cast<int>(extents[2] + extents[3]);
    const std::string command = "[class=\"Hoverpulse\"] resize set width " +
                                std::to_string(client_width) + " px height " +
                                std::to_string(client_height) + " px";
    if (!form_.Session().RunDesktopCommand(command)) {
      testsupport::RequestClientResize(form_.Session().Connection(), form_.Window(), client_width,
                                       client_height);
    }
  }

  bool Scroll() {
    scrolled_ = true;
    ResizeOuter(137, 99);
    const bool narrowed = form_.RunUntil([&] {
      return Form1->ClientWidth() < kLabelsRight && Form1->HorzScrollBar().MaxPosition() > 0 &&
             form_.KnowsItsPlace();
    });
    if (!narrowed) {
      ADD_FAILURE() << "the window never became narrower than the labels' extent";
      return false;
    }
    platform::TControlScrollBar& bar = Form1->HorzScrollBar();
    bar.SetPosition(bar.MaxPosition());
    const int shift = bar.Position();
    EXPECT_EQ(shift, kLabelsRight - Form1->ClientWidth());
    EXPECT_EQ(Form1->Label2->Left(), kLabel2.x - shift);
    // Label1's outlines now reach past the client area; only Label2's are
    // watched, where the scrolled label is.
    if (!Begin())
      return false;
    label1_.reset();
    return true;
  }

  // Back as the window opened, for the scenarios after this one, however
  // far the scenario got.
  bool ScrollBack() {
    if (!scrolled_)
      return true;
    scrolled_ = false;
    Form1->HorzScrollBar().SetPosition(0);
    ResizeOuter(210, 99);
    const bool widened = form_.RunUntil([&] {
      return Form1->ClientWidth() > kLabelsRight && Form1->HorzScrollBar().MaxPosition() == 0 &&
             form_.KnowsItsPlace();
    });
    if (!widened)
      ADD_FAILURE() << "the window never widened again";
    return widened;
  }

  FormInProcess& form_;
  const bool on_overlay_;
  std::unique_ptr<PulseObserver> label1_, label2_;
  testsupport::Image clean_;
  std::optional<Point> minimised_at_;
  bool scrolled_ = false;
  // While minimised: the spot where Label1 was, as the desktop showed it
  // once the window had gone.
  testsupport::Image behind_;
  bool reference_holds_step2_ = false;
};

// A plain white window of the test's own covering the screen, of the type
// window managers keep below every other: what shows where a minimised
// window was, on a desktop whose own background is too dark for the
// faintest outline.
class Backdrop {
 public:
  explicit Backdrop(testsupport::XSession& session) : display_(session.Connection()) {
    const int screen = DefaultScreen(display_);
    window_ = XCreateSimpleWindow(display_, session.Root(), 0, 0, DisplayWidth(display_, screen),
                                  DisplayHeight(display_, screen), 0, 0, 0xFFFFFF);
    const Atom type = XInternAtom(display_, "_NET_WM_WINDOW_TYPE", False);
    const Atom desktop = XInternAtom(display_, "_NET_WM_WINDOW_TYPE_DESKTOP", False);
    XChangeProperty(display_, window_, type, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&desktop), 1);
    XStoreName(display_, window_, "Backdrop");
    XMapWindow(display_, window_);
    XSync(display_, False);
  }
  ~Backdrop() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  Backdrop(const Backdrop&) = delete;
  Backdrop& operator=(const Backdrop&) = delete;

  bool Shown() const { return testsupport::Viewable(display_, window_); }

 private:
  Display* display_;
  ::Window window_;
};

// Why the scenario is left out on the desktop, if it is.
const char* LeftOutBecause(const Scenario& scenario, const Desktop& desktop) {
  if (scenario.moves_the_window && desktop.cannot_move != nullptr)
    return desktop.cannot_move;
  if (scenario.minimises_the_window && desktop.cannot_watch_minimised != nullptr)
    return desktop.cannot_watch_minimised;
  if (scenario.resizes_the_window && desktop.cannot_resize != nullptr)
    return desktop.cannot_resize;
  return nullptr;
}

class DrivenPulseTest : public testing::TestWithParam<Desktop> {};

TEST_P(DrivenPulseTest, EveryScenarioShowsEachStepAsDesigned) {
  const Desktop& desktop = GetParam();
  if (const auto missing = Missing(desktop))
    GTEST_SKIP() << *missing << " is not installed";
  FormInProcess form(On(desktop));
  for (const Scenario& scenario : kScenarios) {
    if (const char* reason = LeftOutBecause(scenario, desktop)) {
      std::cout << scenario.name << " left out: " << reason << "\n";
      continue;
    }
    SCOPED_TRACE(scenario.name);
    std::optional<Backdrop> backdrop;
    if (scenario.minimises_the_window && desktop.dark_background != nullptr) {
      backdrop.emplace(form.Session());
      if (!form.RunUntil([&] { return backdrop->Shown(); })) {
        ADD_FAILURE() << scenario.name << ": the backdrop never showed";
        continue;
      }
    }
    ScenarioRun run(form, Composited(desktop));
    if (!run.Begin()) {
      ADD_FAILURE() << scenario.name << ": the screen never showed the window as painted";
      continue;
    }
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      SCOPED_TRACE(Name(scenario, i, scenario.steps[i]));
      if (!run.Perform(scenario.steps[i]))
        break;
    }
    run.End();
  }
}

INSTANTIATE_TEST_SUITE_P(Desktops, DrivenPulseTest, testing::ValuesIn(kDesktops), DesktopName);

}  // namespace
}  // namespace e2e
