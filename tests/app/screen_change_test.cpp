// The program on a desktop whose screen changes while it runs: a monitor
// added beside the first, a monitor made larger or smaller, even under the
// window. Each label's pulse shows whole wherever the window then lies,
// and once the pulse ends nothing of it is left on the screen.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct Size {
  int width = 0, height = 0;
  bool operator==(const Size&) const = default;
};

std::string Describe(Size size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// The root window's size, which follows the monitors.
Size ScreenSize(Display* display) {
  ::Window root = 0;
  int x = 0, y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  XGetGeometry(display, DefaultRootWindow(display), &root, &x, &y, &width, &height, &border,
               &depth);
  return {static_cast<int>(width), static_cast<int>(height)};
}

std::string Describe(const testsupport::ScreenRect& area) {
  return std::to_string(area.width) + "x" + std::to_string(area.height) + "+" +
         std::to_string(area.x) + "+" + std::to_string(area.y);
}

bool Inside(const testsupport::ScreenRect& area, Size screen) {
  return area.x >= 0 && area.y >= 0 && area.x + area.width <= screen.width &&
         area.y + area.height <= screen.height;
}

bool Overlaps(const testsupport::ScreenRect& area, Size screen) {
  return area.x < screen.width && area.y < screen.height && area.x + area.width > 0 &&
         area.y + area.height > 0;
}

// What of the program's overlay the screen can show.
std::vector<testsupport::ScreenRect> OverlayShown(Display* display) {
  const auto overlay =
      testsupport::FindTopLevelByClass(display, "hoverpulse-overlay", "Hoverpulse");
  if (!overlay)
    return {};
  return testsupport::ShownRegion(display, *overlay);
}

struct ScreenChange {
  const char* name;
  std::vector<std::string> before;     // the desktop's commands before the program pulses
  std::optional<Point> window_before;  // where the window's frame is put then
  std::vector<std::string> change;     // the change, while the program runs
  std::optional<Point> window_after;   // where the frame is put after it, if anywhere
  Size screen_after;
};

void PrintTo(const ScreenChange& change, std::ostream* out) {
  *out << change.name;
}

const std::string kAddSecondMonitor = "create_output";
const std::string kPlaceSecondMonitor = "output HEADLESS-2 position 1280 0 resolution 1280x1024";

const ScreenChange kChanges[] = {
    {"SecondMonitorAddedToTheRight",
     {},
     std::nullopt,
     {kAddSecondMonitor, kPlaceSecondMonitor},
     Point{1280 + 300, 200},
     {2560, 1024}},
    {"MonitorMadeLarger",
     {},
     std::nullopt,
     {"output HEADLESS-1 resolution 1920x1200"},
     Point{1600, 1050},
     {1920, 1200}},
    // The window lay on the part of the screen that goes; the user then
    // brings it back onto the first monitor.
    {"SecondMonitorMadeSmallerUnderTheWindow",
     {kAddSecondMonitor, kPlaceSecondMonitor},
     Point{1280 + 900, 600},
     {"output HEADLESS-2 resolution 640x480"},
     Point{300, 200},
     {1920, 1024}},
    {"MonitorMadeSmaller",
     {},
     Point{100, 100},
     {"output HEADLESS-1 resolution 800x600"},
     Point{500, 400},
     {800, 600}},
};

class ScreenChangeTest : public ::testing::TestWithParam<ScreenChange> {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kSway))
      GTEST_SKIP() << "the sway desktop, whose monitors can change, needs " << *missing;
    testsupport::XSessionOptions options;
    options.window_manager = false;
    options.wayland = testsupport::Wayland::kSway;
    app_.emplace(options);
  }

  AppSession& App() { return *app_; }

  void Run(const std::vector<std::string>& commands) {
    for (const auto& command : commands)
      ASSERT_TRUE(App().X().RunDesktopCommand(command)) << command;
  }

  void PutWindow(Point outer) {
    App().MoveWindow(outer.x, outer.y);
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          const Point now = App().Outer();
          return now.x == outer.x && now.y == outer.y;
        },
        3s))
        << "the window did not move to " << outer.x << "," << outer.y << "; it is at "
        << App().Outer().x << "," << App().Outer().y;
  }

  // Label1 hovered until it shows its second step, then left: the cycle
  // runs to its end on the overlay, which never reaches past the screen,
  // and afterwards the screen shows the window as it was before.
  void ExpectOneWholeCycle(const char* where) {
    auto [label1, label2] = App().WatchLabels();
    const auto area = App().ClientArea();
    const auto window_before = App().X().Capture(area.x, area.y, area.width, area.height);
    const Size screen = ScreenSize(App().Connection());
    bool overlay_seen = false;
    std::string overlay_past_the_screen;
    App().HoverLabel(kLabel1);
    bool left = false;
    const auto runs =
        Record({label1.get(), label2.get()}, 2200ms, {}, [&](const std::vector<Seen>& latest) {
          if (!left && latest[0] == Seen::kStep2) {
            App().HoverNothing();
            left = true;
          }
          // Wholly off the screen, where it waits for its first outline,
          // the overlay shows nothing.
          for (const auto& part : OverlayShown(App().Connection())) {
            if (!Overlaps(part, screen))
              continue;
            overlay_seen = true;
            if (!Inside(part, screen) && overlay_past_the_screen.empty())
              overlay_past_the_screen = Describe(part);
          }
        });
    EXPECT_TRUE(left) << where << ": Label1 never showed its second step";
    EXPECT_EQ(Describe(Sequence(runs[0])), Describe(kOneCycle)) << where << Explain(runs[0]);
    EXPECT_EQ(Describe(Sequence(runs[1])), Describe(std::vector<Seen>{Seen::kNothing}))
        << where << Explain(runs[1]);
    EXPECT_TRUE(overlay_seen) << where << ": the outlines did not go onto the overlay";
    EXPECT_EQ(overlay_past_the_screen, "")
        << where << ": the overlay reached past the " << Describe(screen) << " screen";
    EXPECT_TRUE(OverlayShown(App().Connection()).empty())
        << where << ": the overlay still shows after the pulse";
    const auto window_after = App().X().Capture(area.x, area.y, area.width, area.height);
    EXPECT_TRUE(window_after.pixels == window_before.pixels)
        << where << ": the window does not show as it did before the pulse";
  }

  std::optional<AppSession> app_;
};

TEST_P(ScreenChangeTest, ThePulseShowsWholeWhereTheWindowThenIs) {
  const ScreenChange& change = GetParam();
  Run(change.before);
  if (change.window_before)
    PutWindow(*change.window_before);
  if (HasFatalFailure())
    return;
  ExpectOneWholeCycle("before the change");

  const Size screen_before = ScreenSize(App().Connection());
  Run(change.change);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return ScreenSize(App().Connection()) == change.screen_after; }, 5s))
      << "the screen is " << Describe(ScreenSize(App().Connection())) << ", not "
      << Describe(change.screen_after) << ", after the change from " << Describe(screen_before);
  if (change.window_after)
    PutWindow(*change.window_after);
  if (HasFatalFailure())
    return;
  ASSERT_TRUE(
      testsupport::WaitUntil([&] { return Inside(App().ClientArea(), change.screen_after); }, 3s))
      << "the window's client area lies off the changed screen";
  ExpectOneWholeCycle("after the change");
}

INSTANTIATE_TEST_SUITE_P(Sway, ScreenChangeTest, ::testing::ValuesIn(kChanges),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
