// A screen as wide as two monitors side by side, with and without a
// compositing manager: outlines show whole wherever they fall on it, also on
// the second monitor's half and across the seam between the two.

// gtest comes before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "platform/core/repaint_notice.h"
#include "tests/platform/drawing/outline_drawing.h"
#include "tests/platform/drawing/pixel_checks.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using drawingtest::Settles;
using pixels::Over;

constexpr int kMonitorWidth = 1280;
constexpr std::uint32_t kBackground = 0x3C8C50;

struct Path {
  const char* name;
  bool compositor;
};

void PrintTo(const Path& path, std::ostream* out) {
  *out << path.name;
}

class WideScreenTest : public testing::TestWithParam<Path> {
 protected:
  void SetUp() override {
    session_.ExportDisplay();
    // Under a compositing manager the root window shows its own tile, not its
    // background: a window of the test's own is the known desktop.
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = kBackground;
    desktop_ =
        XCreateWindow(Test(), session_.Root(), 0, 0, 2 * kMonitorWidth, 1024, 0, CopyFromParent,
                      InputOutput, CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(Test(), desktop_);
    XSync(Test(), False);
    ASSERT_TRUE(Settles([&] { return ScreenAt(2 * kMonitorWidth - 1, 1023) == kBackground; }));
    drawing_.emplace();
    ASSERT_TRUE(drawing_->Ready());
    platform::RepaintNotice::Raise();
  }

  Display* Test() const { return session_.Connection(); }

  std::uint32_t ScreenAt(int x, int y) const { return session_.Capture(x, y, 1, 1).At(x, y); }

  testsupport::XSession session_{{.width = 2 * kMonitorWidth,
                                  .height = 1024,
                                  .dpi = 96,
                                  .window_manager = false,
                                  .compositor = GetParam().compositor}};
  ::Window desktop_ = 0;
  std::optional<drawingtest::OutlineDrawing> drawing_;
};

TEST_P(WideScreenTest, OutlinesShowWholeOnEitherMonitorAndAcrossTheSeam) {
  constexpr std::uint32_t kColor = 0x80000000;
  const std::uint32_t outline = Over(kColor, kBackground);
  struct Place {
    const char* where;
    int x, y;
  };
  const Place places[] = {
      {"first monitor", 200, 300},
      {"second monitor", kMonitorWidth + 600, 500},
      {"across the seam", kMonitorWidth - 20, 700},
      {"the second monitor's far corner", 2 * kMonitorWidth - 41, 1003},
      {"back on the first", 40, 40},
  };
  for (const Place& place : places) {
    SCOPED_TRACE(place.where);
    platform::RepaintNotice::Raise();
    drawing_->Draw(kColor, static_cast<float>(place.x), static_cast<float>(place.y), 40, 20);
    ASSERT_TRUE(Settles([&] { return pixels::WithinOne(ScreenAt(place.x, place.y), outline); }))
        << "nothing drawn there";
    const int right = place.x + 40;
    const int bottom = place.y + 20;
    const int left = place.x - 8;
    const int top = place.y - 8;
    const testsupport::Image image = session_.Capture(
        left, top, std::min(right + 9, 2 * kMonitorWidth) - left, std::min(bottom + 9, 1024) - top);
    EXPECT_EQ(
        pixels::ExpectOnlyOutline(image, place.x, place.y, right, bottom, outline, kBackground),
        2 * 41 + 2 * 19);
    // Drawn on the root window, an outline stays in the pixels of the window
    // below until it repaints.
    XClearWindow(Test(), desktop_);
    XSync(Test(), False);
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, WideScreenTest,
                         testing::Values(Path{.name = "RootWindow", .compositor = false},
                                         Path{.name = "Overlay", .compositor = true}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
