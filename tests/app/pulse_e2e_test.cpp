// The real program on a real X server with a window manager: the pulse as
// the screen shows it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <optional>
#include <thread>
#include <tuple>

#include "tests/app/app_session.h"
#include "tests/app/clean_exit.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

std::vector<Seen> Cycles(int count) {
  std::vector<Seen> sequence = {Seen::kNothing};
  for (int i = 0; i < count; ++i) {
    sequence.insert(sequence.end(), kOneCycle.begin() + 1, kOneCycle.end());
  }
  return sequence;
}

// Something to do once a label shows a given step.
struct Trigger {
  int observer;  // 0 watches Label1, 1 watches Label2
  Seen when;
  std::function<void(AppSession&)> act;
  // When set, it acts this long after the step began, taken as half way
  // between the sample that first showed it and the one before: where
  // pictures are slow to take, a step is seen well after it began.
  std::chrono::milliseconds after_it_began = 0ms;
};

struct Scenario {
  const char* name;
  std::function<void(AppSession&)> start;
  std::vector<Trigger> triggers;  // each fires once, in order
  std::chrono::milliseconds duration;
  std::vector<Seen> label1;  // what Label1 shows, from the start
  std::vector<Seen> label2;
  bool exact;  // false: the sequences may go on (the pulse keeps running)
  // When both labels pulse, each tick's repaint wipes the other label's
  // outline too, so a label may show nothing between its own steps.
  bool wiped_by_the_other = false;
  // Drawn on the root window, an outline lies in the window's own pixels and
  // moves with it; on an overlay it stays where it was drawn until the next
  // tick wipes it, so the moved label shows nothing in between.
  bool left_behind_on_the_overlay = false;
  bool moves_the_window = false;
};

void PrintTo(const Scenario& scenario, std::ostream* out) {
  *out << scenario.name;
}

std::vector<Seen> WithoutWipes(const std::vector<Seen>& sequence) {
  std::vector<Seen> steps;
  for (std::size_t i = 0; i < sequence.size(); ++i) {
    const bool between_steps = sequence[i] == Seen::kNothing && i > 0 && i + 1 < sequence.size() &&
                               sequence[i - 1] != Seen::kStep5;
    if (!between_steps)
      steps.push_back(sequence[i]);
  }
  return steps;
}

// The same program on several desktops: a plain one, where the pulse is
// drawn on the root window, and others with a compositing manager, where it
// goes onto an overlay window: plain compositing, picom's two backends, and
// picom with shadows and fades for every window, with no rule that leaves
// the overlay out.
struct Desktop {
  const char* name;
  std::vector<std::string> compositor;  // empty: none, or the window manager's own
  // Empty: openbox. Otherwise the program that must be installed, then the
  // command line.
  std::vector<std::string> window_manager = {};
  // A Wayland session instead, running the program on its Xwayland.
  testsupport::Wayland wayland = testsupport::Wayland::kNone;
  // Set where the test has no way to move a window: why not.
  const char* cannot_move = nullptr;
};

const Desktop kDesktops[] = {
    {"Plain", {}},
    {"Composited", {"xcompmgr", "-n"}},
    {"PicomXrender", {"picom", "--config", "/dev/null", "--backend", "xrender"}},
    {"PicomGlx", {"picom", "--config", "/dev/null", "--backend", "glx"}},
    {"PicomShadowsFades", {"picom", "--config", "/dev/null", "-c", "-f"}},
    // GNOME's window manager and compositing manager in one, with a frame
    // unlike openbox's (a 37-pixel title bar and no sides), on a session bus
    // of its own.
    {"Mutter", {}, {"mutter", "dbus-run-session", "--", "mutter", "--x11", "--replace"}},
    // KDE's, compositing with OpenGL in software; without the Breeze
    // decoration package its windows have no frame at all.
    {"KWinX11", {}, {"kwin_x11", "dbus-run-session", "--", "kwin_x11", "--replace"}},
    // Wayland sessions: the compositor shows X windows itself, and nobody
    // owns the X compositing selection.
    // sway floats the program's window (a user's for_window rule in the
    // desktop's configuration), so that it keeps its size and place.
    {"Sway", {}, {}, testsupport::Wayland::kSway},
    // Headless weston has no pointer to drag a window with, and it moves
    // windows only as the user drags them.
    {"Weston",
     {},
     {},
     testsupport::Wayland::kWeston,
     "weston moves no window on request, only as the user drags it"},
    // GNOME Shell draws its own frame on X windows: a 37-pixel title bar and
    // no sides.
    {"GnomeShell", {}, {}, testsupport::Wayland::kGnomeShell},
    // KDE's Wayland session, compositing with OpenGL in software, with no
    // frame on X windows.
    {"KWinWayland", {}, {}, testsupport::Wayland::kKWin},
};

void PrintTo(const Desktop& desktop, std::ostream* out) {
  *out << desktop.name;
}

bool Composited(const Desktop& desktop) {
  return !desktop.compositor.empty() || !desktop.window_manager.empty() ||
         desktop.wayland != testsupport::Wayland::kNone;
}

// What the desktop needs that is not installed, if anything.
std::optional<std::string> Missing(const Desktop& desktop) {
  if (auto missing = testsupport::MissingFor(desktop.wayland))
    return missing;
  for (const auto* command : {&desktop.compositor, &desktop.window_manager}) {
    if (!command->empty() && !testsupport::Installed(command->front()))
      return command->front();
  }
  return std::nullopt;
}

testsupport::XSessionOptions On(const Desktop& desktop) {
  testsupport::XSessionOptions options;
  options.wayland = desktop.wayland;
  options.window_manager = desktop.wayland == testsupport::Wayland::kNone;
  options.compositor = !desktop.compositor.empty();
  options.compositor_command = desktop.compositor;
  if (!desktop.window_manager.empty()) {
    options.window_manager_command.assign(desktop.window_manager.begin() + 1,
                                          desktop.window_manager.end());
  }
  return options;
}

class PulseOnScreenTest : public ::testing::TestWithParam<std::tuple<Desktop, Scenario>> {};

#ifdef HOVERPULSE_SANITIZED
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif

TEST_P(PulseOnScreenTest, ShowsTheDesignedSequence) {
  const auto& [desktop, scenario] = GetParam();
  if (const auto missing = Missing(desktop))
    GTEST_SKIP() << *missing << " is not installed";
  if (scenario.moves_the_window && desktop.cannot_move != nullptr)
    GTEST_SKIP() << desktop.cannot_move;
  // The sequence is watched by timing as much as by pixels; a sanitized
  // program is too slow for that on a busy machine. The normal build runs
  // the whole table; the sanitizer build checks memory on the other tests.
  if (kSanitized)
    GTEST_SKIP() << "a sanitized program is too slow to watch step by step; the normal "
                    "build runs it";
  AppSession app(On(desktop));
  auto [label1, label2] = app.WatchLabels();

  scenario.start(app);
  std::size_t next_trigger = 0;
  auto previous_sample = std::chrono::steady_clock::now();
  auto runs = Record(
      {label1.get(), label2.get()}, scenario.duration, {}, [&](const std::vector<Seen>& latest) {
        const auto now = std::chrono::steady_clock::now();
        while (next_trigger < scenario.triggers.size()) {
          const Trigger& trigger = scenario.triggers[next_trigger];
          if (latest[trigger.observer] != trigger.when)
            break;
          if (trigger.after_it_began > 0ms) {
            std::this_thread::sleep_until(previous_sample + (now - previous_sample) / 2 +
                                          trigger.after_it_began);
          }
          trigger.act(app);
          ++next_trigger;
        }
        previous_sample = now;
      });

  EXPECT_EQ(next_trigger, scenario.triggers.size()) << "not every trigger was reached";
  auto seen1 = Sequence(runs[0]);
  auto seen2 = Sequence(runs[1]);
  if (scenario.wiped_by_the_other) {
    seen1 = WithoutWipes(seen1);
    seen2 = WithoutWipes(seen2);
  }
  if (scenario.left_behind_on_the_overlay && Composited(desktop))
    seen1 = WithoutWipes(seen1);
  if (scenario.exact) {
    EXPECT_EQ(Describe(seen1), Describe(scenario.label1));
    EXPECT_EQ(Describe(seen2), Describe(scenario.label2));
  } else {
    EXPECT_TRUE(StartsWith(seen1, scenario.label1)) << Describe(seen1);
    EXPECT_TRUE(StartsWith(seen2, scenario.label2)) << Describe(seen2);
  }
  for (const auto& run : runs) {
    const auto seen = Sequence(run);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Seen::kOther), 0) << Explain(run);
  }
}

const Scenario kScenarios[] = {
    {"ContinuousHoverRepeatsWithNoGap",
     [](AppSession& app) { app.HoverLabel(kLabel1); },
     {},
     1900ms,
     Cycles(2),
     {Seen::kNothing},
     false},
    {"LeavingMidCycleFinishesTheCycleThenStops",
     [](AppSession& app) { app.HoverLabel(kLabel1); },
     {{0, Seen::kStep2, [](AppSession& app) { app.HoverNothing(); }}},
     2200ms,
     kOneCycle,
     {Seen::kNothing},
     true},
    {"BothLabelsPulseAtOnceEachWithItsOwnAlpha",
     [](AppSession& app) { app.HoverLabel(kLabel1); },
     // Half a period apart, so each outline shows long enough to be seen
     // before the other label's tick wipes it.
     {{0, Seen::kStep3, [](AppSession& app) { app.HoverLabel(kLabel2); }, 60ms},
      {1, Seen::kStep1, [](AppSession& app) { app.HoverNothing(); }}},
     2600ms,
     kOneCycle,
     kOneCycle,
     true,
     true},
    {"MovedWindowTakesThePulseAlong",
     [](AppSession& app) { app.HoverLabel(kLabel1); },
     {{0, Seen::kStep2,
       [](AppSession& app) {
         // A corner of the client area the pulse never reaches: once the
         // screen shows it at the new place, the window has moved there.
         const auto corner = [&] {
           const auto area = app.ClientArea();
           return app.X().Capture(area.x + area.width - 12, area.y + area.height - 12, 8, 8).pixels;
         };
         const auto before = corner();
         app.MoveWindow(300, 200);
         testsupport::WaitUntil([&] { return app.Outer().x == 300; }, 2s);
         testsupport::WaitUntil([&] { return corner() == before; }, 2s);
         app.HoverNothing();
       }}},
     2200ms,
     kOneCycle,
     {Seen::kNothing},
     true,
     false,
     true,
     true},
};

INSTANTIATE_TEST_SUITE_P(Scenarios, PulseOnScreenTest,
                         ::testing::Combine(::testing::ValuesIn(kDesktops),
                                            ::testing::ValuesIn(kScenarios)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param).name;
                         });

TEST(PulseOnScreen, NothingIsLeftOnTheClientAreaAfterTheSixthTick) {
  AppSession app;
  app.HoverNothing();
  std::this_thread::sleep_for(100ms);
  const auto area = app.ClientArea();
  const auto before = app.X().Capture(area.x, area.y, area.width, area.height);
  app.HoverLabel(kLabel1);
  app.HoverLabel(kLabel2);
  std::this_thread::sleep_for(300ms);
  app.HoverNothing();
  std::this_thread::sleep_for(1500ms);
  const auto after = app.X().Capture(area.x, area.y, area.width, area.height);
  EXPECT_TRUE(before.pixels == after.pixels);
}

TEST(PulseOnScreen, MinimisedMidCycleTheRemainingTicksLandAtTheRestoredPosition) {
  AppSession app;
  // A plain white root shows what is drawn on it once the window is gone.
  XSetWindowBackground(app.Connection(), app.X().Root(), 0xFFFFFF);
  XClearWindow(app.Connection(), app.X().Root());
  app.HoverNothing();
  auto label1 = app.Observe(kLabel1);
  std::this_thread::sleep_for(100ms);
  label1->TakeReference();
  const Point client = app.ClientOrigin();
  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label1->Look() == Seen::kStep2; }, 3s));
  app.Minimise();
  std::this_thread::sleep_for(1000ms);

  // Steps 3 to 5 drew on the root where the window was, and nothing wiped them.
  for (int step = 3; step <= 5; ++step) {
    const OutlinePixels o = ExpectedOutline(client, kLabel1, step);
    const auto bottom = app.X().Capture(o.left, o.bottom, o.right - o.left + 1, 1);
    const int middle = (o.left + o.right) / 2;
    EXPECT_LT(bottom.At(middle, o.bottom) & 0xFF, 0xFFu) << "step " << step;
    EXPECT_LT(bottom.At(o.left, o.bottom) & 0xFF, 0xFFu) << "step " << step;
  }
  // And the first two were wiped by the window's repaints before it went.
  const OutlinePixels first = ExpectedOutline(client, kLabel1, 1);
  const auto row = app.X().Capture(first.left + 3, first.bottom, 1, 1);
  EXPECT_EQ(row.At(first.left + 3, first.bottom), 0xFFFFFFu);
}

TEST(PulseOnScreen, ScrolledLabelTakesThePulseAlong) {
  AppSession app;
  // Narrower than the labels' extent by a few pixels: a horizontal scroll
  // bar appears, and scrolling to its end moves Label2 left by that much,
  // while every outline still falls inside the client area.
  constexpr int kLabelsRight = 112 + kLabelWidth;
  app.ResizeWindow(137, 99);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app.ClientArea().width < 137; }, 3s));
  const int shift = kLabelsRight - app.ClientArea().width;
  ASSERT_GT(shift, 0);
  app.HoverNothing();
  app.X().Click(5);  // the wheel scrolls sideways when only that bar shows
  std::this_thread::sleep_for(200ms);

  const Point scrolled{kLabel2.x - shift, kLabel2.y};
  auto label2 = app.Observe(scrolled);
  label2->TakeReference();
  app.HoverLabel(scrolled);
  const auto runs = Record({label2.get()}, 1000ms);
  EXPECT_TRUE(StartsWith(Sequence(runs[0]), Cycles(1))) << Explain(runs[0]);
}

TEST(PulseOnScreen, WindowOpensAsDesigned) {
  AppSession app;
  const Point outer = app.Outer();
  EXPECT_EQ(outer.x, 545);
  EXPECT_EQ(outer.y, 333);
  Display* display = app.Connection();
  EXPECT_EQ(testsupport::ReadStringProperty(display, app.Client(), "WM_NAME"), "Form1");
  EXPECT_EQ(testsupport::ReadStringProperty(display, app.Client(), "WM_CLASS"),
            std::string("hoverpulse\0Hoverpulse\0", 22));
  const auto icon = testsupport::ReadCardinalProperty(display, app.Client(), "_NET_WM_ICON");
  ASSERT_GE(icon.size(), 2u + 32 * 32);
  EXPECT_EQ(icon[0], 32);
  EXPECT_EQ(icon[1], 32);
}

TEST(PulseOnScreen, ClosingMidPulseExitsCleanly) {
  AppSession app;
  auto label1 = app.Observe(kLabel1);
  app.HoverNothing();
  std::this_thread::sleep_for(100ms);
  label1->TakeReference();
  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label1->Look() == Seen::kStep3; }, 3s));
  app.HoverLabel(kLabel2);
  std::this_thread::sleep_for(150ms);
  EXPECT_TRUE(ClosesCleanly(app));
}

}  // namespace
}  // namespace e2e
