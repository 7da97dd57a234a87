// The real program on a desktop with a compositing manager, where the pulse
// is drawn on an overlay window above everything else.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>

#include "tests/app/app_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

constexpr testsupport::XSessionOptions kComposited{.compositor = true};

std::vector<Seen> OneCycle() {
  return {Seen::kNothing, Seen::kStep1, Seen::kStep2,  Seen::kStep3,
          Seen::kStep4,   Seen::kStep5, Seen::kNothing};
}

// True once `condition` has held for longer than a whole cycle: a pulse still
// running would have shown something meanwhile. A loaded machine only makes
// it take longer.
bool HoldsForACycle(const std::function<bool()>& condition) {
  std::optional<std::chrono::steady_clock::time_point> since;
  return testsupport::WaitUntil(
      [&] {
        if (!condition()) {
          since.reset();
          return false;
        }
        const auto now = std::chrono::steady_clock::now();
        if (!since)
          since = now;
        return now - *since > 900ms;
      },
      20s);
}

// True once two captures a cycle apart and every one between are the same.
bool Settles(const std::function<testsupport::Image()>& capture) {
  testsupport::Image last = capture();
  return HoldsForACycle([&] {
    testsupport::Image now = capture();
    const bool same = now.pixels == last.pixels;
    last = std::move(now);
    return same;
  });
}

void SettleClientArea(AppSession& app) {
  const auto client = app.ClientArea();
  Settles([&] { return app.X().Capture(client.x, client.y, client.width, client.height); });
}

// Records until the first observer has shown a whole cycle, up to its fifth
// step and the nothing after it.
std::vector<std::vector<Sighting>> RecordACycle(std::vector<PulseObserver*> observers,
                                                const std::function<void()>& each_sample = {}) {
  bool fifth = false;
  bool done = false;
  return Record(
      observers, 10s, [&] { return done; },
      [&](const std::vector<Seen>& latest) {
        fifth = fifth || latest[0] == Seen::kStep5;
        done = fifth && latest[0] == Seen::kNothing;
        if (each_sample)
          each_sample();
      });
}

// The program's overlay window, found by its class among the root's children.
std::optional<::Window> FindOverlay(Display* display) {
  return testsupport::FindTopLevelByClass(display, "hoverpulse-overlay", "Hoverpulse");
}

// Whether the overlay shows any pixel of the screen.
bool OverlayShowing(Display* display) {
  const auto overlay = FindOverlay(display);
  return overlay && !testsupport::ShownRegion(display, *overlay).empty();
}

// A plain window of the test's own, kept where it is put and above the
// program's window.
class Cover {
 public:
  Cover(Display* display, const testsupport::ScreenRect& where, unsigned long rgb)
      : display_(display) {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = rgb;
    window_ = XCreateWindow(display, DefaultRootWindow(display), where.x, where.y,
                            static_cast<unsigned>(where.width), static_cast<unsigned>(where.height),
                            0, CopyFromParent, InputOutput, CopyFromParent,
                            CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(display, window_);
    XSync(display, False);
  }
  ~Cover() {
    XDestroyWindow(display_, window_);
    XSync(display_, False);
  }
  Cover(const Cover&) = delete;
  Cover& operator=(const Cover&) = delete;

 private:
  Display* display_;
  ::Window window_ = 0;
};

std::string FirstDifference(const testsupport::Image& a, const testsupport::Image& b) {
  for (int y = a.y; y < a.y + a.height; ++y) {
    for (int x = a.x; x < a.x + a.width; ++x) {
      if (a.At(x, y) != b.At(x, y)) {
        return "differs at (" + std::to_string(x) + "," + std::to_string(y) + ")";
      }
    }
  }
  return "the same";
}

// The outlines fall partly on a window lying over the program's: what the
// program's repaint could never wipe. Once the pulse has stopped, nothing of
// it is left anywhere, and the overlay is off the screen.
TEST(CompositedDesktop, NothingIsLeftAnywhereOnceThePulseStops) {
  AppSession app(kComposited);
  app.HoverNothing();
  const auto client = app.ClientArea();
  constexpr unsigned long kCoverColor = 0x3366CC;
  const Cover cover(app.Connection(), {client.x + 80, client.y + 40, 100, 40}, kCoverColor);
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        return app.X()
                   .Capture(client.x + 90, client.y + 50, 1, 1)
                   .At(client.x + 90, client.y + 50) == kCoverColor;
      },
      5s));
  const Point outer = app.Outer();
  const auto capture_all = [&] { return app.X().Capture(outer.x - 60, outer.y - 60, 330, 220); };
  Settles(capture_all);
  const auto before = capture_all();
  auto label1 = app.Observe(kLabel1);
  label1->TakeReference();

  app.HoverLabel(kLabel1);
  bool overlay_seen = false;
  const auto runs = RecordACycle(
      {label1.get()}, [&] { overlay_seen = overlay_seen || OverlayShowing(app.Connection()); });
  EXPECT_TRUE(StartsWith(Sequence(runs[0]), OneCycle())) << Explain(runs[0]);
  EXPECT_TRUE(overlay_seen);

  app.HoverNothing();
  HoldsForACycle([&] { return capture_all().pixels == before.pixels; });
  const auto after = capture_all();
  EXPECT_TRUE(before.pixels == after.pixels) << FirstDifference(before, after);
  EXPECT_TRUE(FindOverlay(app.Connection()).has_value());
  EXPECT_FALSE(OverlayShowing(app.Connection()));
}

bool WithinOne(std::uint32_t a, std::uint32_t b) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
      return false;
  }
  return true;
}

std::uint32_t Darkened(std::uint32_t under, int alpha) {
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const auto channel = static_cast<int>((under >> shift) & 0xFF);
    out |= static_cast<std::uint32_t>((channel * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// Minimised mid-cycle, the window no longer repaints anything on the screen,
// yet the remaining steps still show at its restored position, each until the
// next one, and the cycle's end leaves nothing.
TEST(CompositedDesktop, MinimisedMidCycleTheRemainingStepsShowAndNothingIsLeft) {
  AppSession app(kComposited);
  app.HoverNothing();
  auto label1 = app.Observe(kLabel1);
  SettleClientArea(app);
  label1->TakeReference();
  const Point client = app.ClientOrigin();
  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label1->Look() == Seen::kStep2; }, 5s));
  app.Minimise();

  // The bottom edges of steps 3 to 5 lie on rows of their own; below them
  // all is the desktop.
  const OutlinePixels largest = ExpectedOutline(client, kLabel1, 5);
  const int column = (largest.left + largest.right) / 2;
  const int desktop_row = largest.bottom + 6;
  const auto strip = [&] {
    return app.X().Capture(largest.left - 4, largest.top - 4, largest.right - largest.left + 9,
                           desktop_row - largest.top + 5);
  };
  // Each step shows for a tick, and then the next one: the wait ends once
  // the remaining three have each been seen.
  bool shown[6] = {};
  testsupport::WaitUntil(
      [&] {
        const auto image = strip();
        const std::uint32_t desktop = image.At(column, desktop_row);
        for (int step = 3; step <= 5; ++step) {
          const int row = ExpectedOutline(client, kLabel1, step).bottom;
          shown[step] = shown[step] ||
                        WithinOne(image.At(column, row), Darkened(desktop, ExpectedAlpha(step)));
        }
        return shown[3] && shown[4] && shown[5];
      },
      10s, 1ms);
  for (int step = 3; step <= 5; ++step)
    EXPECT_TRUE(shown[step]) << "step " << step << " never showed";

  const auto all_desktop = [&](const testsupport::Image& image) {
    const std::uint32_t desktop = image.At(column, desktop_row);
    return std::find_if(image.pixels.begin(), image.pixels.end(),
                        [&](std::uint32_t pixel) { return pixel != desktop; });
  };
  HoldsForACycle([&] {
    const auto image = strip();
    return all_desktop(image) == image.pixels.end();
  });
  const auto image = strip();
  const auto left = all_desktop(image);
  EXPECT_TRUE(left == image.pixels.end())
      << "something of the pulse was left, " << left - image.pixels.begin() << " pixels in";
  EXPECT_FALSE(OverlayShowing(app.Connection()));
}

// One cycle of hovering Label1, with a note of whether the overlay showed at
// any moment of it.
struct Pulse {
  std::vector<Sighting> sightings;
  bool overlay_showed = false;
};

Pulse PulseOnce(AppSession& app) {
  app.HoverNothing();
  SettleClientArea(app);
  auto label1 = app.Observe(kLabel1);
  label1->TakeReference();
  app.HoverLabel(kLabel1);
  Pulse pulse;
  auto runs = RecordACycle({label1.get()}, [&] {
    pulse.overlay_showed = pulse.overlay_showed || OverlayShowing(app.Connection());
  });
  pulse.sightings = std::move(runs[0]);
  return pulse;
}

TEST(CompositedDesktop, ACompositorStartingOrStoppingMidRunSwitchesThePath) {
  AppSession app;
  {
    SCOPED_TRACE("no compositing manager yet: on the root window");
    const Pulse pulse = PulseOnce(app);
    EXPECT_TRUE(StartsWith(Sequence(pulse.sightings), OneCycle())) << Explain(pulse.sightings);
    EXPECT_FALSE(pulse.overlay_showed);
  }
  app.X().StartCompositor();
  {
    SCOPED_TRACE("compositing manager started: on the overlay");
    const Pulse pulse = PulseOnce(app);
    EXPECT_TRUE(StartsWith(Sequence(pulse.sightings), OneCycle())) << Explain(pulse.sightings);
    EXPECT_TRUE(pulse.overlay_showed);
  }
  app.X().StopCompositor();
  {
    SCOPED_TRACE("compositing manager stopped: on the root window again");
    const Pulse pulse = PulseOnce(app);
    EXPECT_TRUE(StartsWith(Sequence(pulse.sightings), OneCycle())) << Explain(pulse.sightings);
    EXPECT_FALSE(pulse.overlay_showed);
  }
}

// With the overlay up over the whole screen, a click on the window's scroll
// bar arrow still reaches the window and scrolls it.
TEST(CompositedDesktop, ClicksPassThroughTheOverlay) {
  AppSession app(kComposited);
  app.ResizeWindow(137, 99);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return app.ClientArea().width < 137; }, 5s));
  app.HoverNothing();
  const auto client = app.ClientArea();
  const auto labels_row = [&] {
    return app.X().Capture(client.x, client.y + kLabel2.y, client.width, kLabelHeight);
  };
  Settles(labels_row);
  const auto before = labels_row();
  auto label1 = app.Observe(kLabel1);
  label1->TakeReference();

  // From the first step on, the overlay stays up for the rest of the cycle,
  // or until the window repaints (as scrolling makes it do).
  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label1->Look() == Seen::kStep1; }, 5s));
  ASSERT_TRUE(OverlayShowing(app.Connection()));
  // The right arrow of the horizontal scroll bar, at the client area's
  // bottom right corner.
  app.X().MovePointer(client.x + client.width - 4, client.y + client.height - 4);
  app.X().Click(1);

  Settles(labels_row);  // the pulse ends
  EXPECT_FALSE(before.pixels == labels_row().pixels) << "the labels did not scroll";
}

// With the overlay up over the whole screen, moving the pointer onto the other
// label starts its pulse straight away, not once the overlay has gone.
TEST(CompositedDesktop, PointerMotionPassesThroughTheOverlay) {
  AppSession app(kComposited);
  app.HoverNothing();
  auto label1 = app.Observe(kLabel1);
  auto label2 = app.Observe(kLabel2);
  SettleClientArea(app);
  label1->TakeReference();
  label2->TakeReference();

  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return label1->Look() == Seen::kStep1; }, 5s));
  ASSERT_TRUE(OverlayShowing(app.Connection()));
  app.HoverLabel(kLabel2);
  Seen label2_latest = Seen::kNothing;
  const auto runs = Record(
      {label1.get(), label2.get()}, 5s, [&] { return label2_latest == Seen::kStep1; },
      [&](const std::vector<Seen>& latest) { label2_latest = latest[1]; });

  ASSERT_EQ(label2_latest, Seen::kStep1) << Explain(runs[1]);
  const auto seen1 = Sequence(runs[0]);
  EXPECT_EQ(std::count(seen1.begin(), seen1.end(), Seen::kStep5), 0)
      << "Label2 started only after Label1's cycle: " << Explain(runs[0]);
}

}  // namespace
}  // namespace e2e
