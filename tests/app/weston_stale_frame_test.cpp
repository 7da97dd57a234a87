// The real program on weston, which shows X programs through its own
// Xwayland and presents a window's pixels only as they come to it, frame by
// frame: each outline must leave the screen when its step ends, also across
// the end of a cycle and the end of a pulse.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "tests/app/app_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

testsupport::XSessionOptions OnWeston() {
  testsupport::XSessionOptions options;
  options.wayland = testsupport::Wayland::kWeston;
  options.window_manager = false;
  return options;
}

// One label's watched area, with the picture of it taken before any pulse.
class LabelArea {
 public:
  LabelArea(AppSession& app, PulseObserver& observer, Point label)
      : app_(app),
        label_(label),
        client_(app.ClientOrigin()),
        area_(observer.AreaFor(client_)),
        reference_(Capture()) {}

  testsupport::Image Capture() {
    return app_.X().Capture(area_.x, area_.y, area_.width, area_.height);
  }

  // The steps whose outline `now` shows: nearly all of that outline's edge
  // darker than before the pulse (a pixel of it may lie on something dark
  // already).
  std::vector<int> OutlinesIn(const testsupport::Image& now) const {
    std::vector<int> shown;
    for (int step = 1; step <= 5; ++step) {
      if (EdgeDarkened(now, step))
        shown.push_back(step);
    }
    return shown;
  }

  bool ShowsNothing(const testsupport::Image& now) const { return now.pixels == reference_.pixels; }

 private:
  bool EdgeDarkened(const testsupport::Image& now, int step) const {
    const OutlinePixels o = ExpectedOutline(client_, label_, step);
    int edge = 0;
    int darker = 0;
    for (int y = o.top; y <= o.bottom; ++y) {
      for (int x = o.left; x <= o.right; ++x) {
        if (x != o.left && x != o.right && y != o.top && y != o.bottom)
          continue;
        ++edge;
        const int before = static_cast<int>((reference_.At(x, y) >> 8) & 0xFF);
        const int after = static_cast<int>((now.At(x, y) >> 8) & 0xFF);
        darker += after < before - 1 ? 1 : 0;
      }
    }
    return darker * 10 >= edge * 9;
  }

  AppSession& app_;
  Point label_;
  Point client_;
  testsupport::ScreenRect area_;
  testsupport::Image reference_;
};

std::string Describe(const std::vector<int>& steps) {
  std::string text;
  for (int step : steps)
    text += std::to_string(step) + " ";
  return text;
}

// Whether the overlay, once it has been shown, is still mapped.
class OverlayMapping {
 public:
  explicit OverlayMapping(Display* display) : display_(display) {}

  // False once the overlay, seen mapped before, is found unmapped.
  bool StillMapped() {
    if (!overlay_)
      overlay_ = testsupport::FindTopLevelByClass(display_, "hoverpulse-overlay", "Hoverpulse");
    if (!overlay_)
      return true;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display_, *overlay_, &attributes))
      return false;
    const bool mapped = attributes.map_state == IsViewable;
    seen_mapped_ = seen_mapped_ || mapped;
    return mapped || !seen_mapped_;
  }

 private:
  Display* display_;
  std::optional<::Window> overlay_;
  bool seen_mapped_ = false;
};

struct Watched {
  int captures = 0;
  std::array<int, 6> sightings{};  // sightings of each step, alone
  std::vector<std::string> together;
  bool overlay_unmapped = false;
};

// Captures the label's area until `done` says so (or ten seconds pass),
// noting every capture that shows more than one outline at once and whether
// the overlay was ever unmapped meanwhile.
Watched Watch(AppSession& app, LabelArea& area, const std::function<bool(const Watched&)>& done) {
  Watched watched;
  OverlayMapping overlay(app.Connection());
  std::vector<int> before;
  const auto start = std::chrono::steady_clock::now();
  while (!done(watched) && std::chrono::steady_clock::now() - start < 10s) {
    const testsupport::Image now = area.Capture();
    ++watched.captures;
    const std::vector<int> shown = area.OutlinesIn(now);
    if (shown.size() == 1 && shown != before)
      ++watched.sightings[static_cast<std::size_t>(shown.front())];
    before = shown;
    if (shown.size() > 1) {
      const auto at = std::chrono::duration_cast<std::chrono::milliseconds>(
          std::chrono::steady_clock::now() - start);
      watched.together.push_back("at " + std::to_string(at.count()) + " ms: " + Describe(shown));
    }
    watched.overlay_unmapped = watched.overlay_unmapped || !overlay.StillMapped();
  }
  return watched;
}

bool EachStepSeen(const Watched& watched, int times) {
  return std::all_of(watched.sightings.begin() + 1, watched.sightings.end(),
                     [&](int count) { return count >= times; });
}

std::string Summary(const Watched& watched) {
  std::string text = std::to_string(watched.captures) + " captures; alone, steps 1-5:";
  for (int step = 1; step <= 5; ++step)
    text += " " + std::to_string(watched.sightings[static_cast<std::size_t>(step)]);
  // The first few are enough to tell what stayed behind.
  const std::size_t told = std::min<std::size_t>(watched.together.size(), 5);
  for (std::size_t i = 0; i < told; ++i)
    text += "; together " + watched.together[i];
  if (watched.together.size() > told)
    text += "; and " + std::to_string(watched.together.size() - told) + " more captures so";
  return text;
}

class WestonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kWeston))
      GTEST_SKIP() << *missing << " is not installed";
  }
};

TEST_F(WestonTest, NoOutlineOutlivesItsStepWhileTheLabelIsHovered) {
  AppSession app(OnWeston());
  auto watch = app.WatchLabels();
  LabelArea area(app, *watch.label1, kLabel1);
  app.HoverLabel(kLabel1);
  // Three cycles and more: each step of the later ones comes after the fifth
  // of the one before.
  const Watched watched = Watch(app, area, [](const Watched& w) { return EachStepSeen(w, 3); });
  EXPECT_TRUE(EachStepSeen(watched, 3)) << Summary(watched);
  EXPECT_TRUE(watched.together.empty()) << Summary(watched);
  EXPECT_FALSE(watched.overlay_unmapped) << "the overlay was unmapped between steps";
}

struct Ending {
  const char* name;
  bool both_labels;
};

void PrintTo(const Ending& ending, std::ostream* out) {
  *out << ending.name;
}

class PulseEndOnWestonTest : public ::testing::TestWithParam<Ending> {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kWeston))
      GTEST_SKIP() << *missing << " is not installed";
  }
};

// True once `condition` has held for longer than a whole cycle.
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
      10s, 1ms);
}

TEST_P(PulseEndOnWestonTest, TheEndLeavesNothingAndTheNextPulseStartsClean) {
  const Ending& ending = GetParam();
  AppSession app(OnWeston());
  auto watch = app.WatchLabels();
  LabelArea area1(app, *watch.label1, kLabel1);
  LabelArea area2(app, *watch.label2, kLabel2);

  app.HoverLabel(kLabel1);
  ASSERT_TRUE(testsupport::WaitUntil([&] { return watch.label1->Look() == Seen::kStep2; }, 5s));
  if (ending.both_labels) {
    app.HoverLabel(kLabel2);
    ASSERT_TRUE(testsupport::WaitUntil([&] { return watch.label2->Look() == Seen::kStep1; }, 5s));
  }
  app.HoverNothing();
  PulseObserver& last = ending.both_labels ? *watch.label2 : *watch.label1;
  ASSERT_TRUE(testsupport::WaitUntil([&] { return last.Look() == Seen::kStep5; }, 5s));

  // The pulse has drawn its last outline; the wipe after it must reach the
  // screen, and nothing come back.
  EXPECT_TRUE(HoldsForACycle([&] {
    return area1.ShowsNothing(area1.Capture()) && area2.ShowsNothing(area2.Capture());
  })) << "an outline is left on the screen after the pulse";

  // A pulse that starts again shows its own outlines alone.
  app.HoverLabel(kLabel1);
  const Watched watched = Watch(app, area1, [](const Watched& w) { return EachStepSeen(w, 2); });
  EXPECT_TRUE(EachStepSeen(watched, 2)) << Summary(watched);
  EXPECT_TRUE(watched.together.empty()) << Summary(watched);
  EXPECT_FALSE(watched.overlay_unmapped) << "the overlay was unmapped between steps";
}

const Ending kEndings[] = {
    {.name = "OneLabel", .both_labels = false},
    {.name = "BothLabels", .both_labels = true},
};

INSTANTIATE_TEST_SUITE_P(Endings, PulseEndOnWestonTest, ::testing::ValuesIn(kEndings),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
