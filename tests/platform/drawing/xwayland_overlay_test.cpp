// The overlay on a Wayland desktop's Xwayland, where the compositor shows
// each X window from its own buffers: the outlines go onto it, and one that
// has to grow for a larger outline shows all of it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "platform/core/repaint_notice.h"
#include "platform/drawing/x11/compositor_watch.h"
#include "platform/x11/x_connection.h"
#include "tests/platform/drawing/outline_drawing.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// On Xwayland the Wayland compositor shows every X window itself, and the
// root window never reaches the screen: the outlines go onto the overlay
// even though no X compositing manager owns the selection.
TEST(XwaylandOverlay, TakesTheOverlayPathWithNoCompositorSelection) {
  for (const char* program : {"weston", "Xwayland"}) {
    if (!testsupport::Installed(program))
      GTEST_SKIP() << program << " is not installed";
  }
  testsupport::XSession session({.window_manager = false, .xwayland = true});
  session.ExportDisplay();
  Display* test = session.Connection();
  ASSERT_EQ(XGetSelectionOwner(test, XInternAtom(test, "_NET_WM_CM_S0", False)), 0u);
  EXPECT_TRUE(platform::ServerIsXwayland(test, DefaultScreen(test)));

  drawingtest::OutlineDrawing drawing;
  drawing.Draw(0xBF000000, 100, 100, 40, 20);
  XSync(platform::XDisplay(), False);
  const auto overlay = testsupport::FindTopLevelByClass(test, "hoverpulse-overlay", "Hoverpulse");
  ASSERT_TRUE(overlay.has_value());
  const auto shown = testsupport::ShownRegion(test, *overlay);
  EXPECT_FALSE(shown.empty());
}

TEST(XwaylandOverlay, AnXvfbServerIsNotXwayland) {
  testsupport::XSession session({.window_manager = false});
  Display* test = session.Connection();
  EXPECT_FALSE(platform::ServerIsXwayland(test, DefaultScreen(test)));
}

class XwaylandOverlayGrowthTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kWeston))
      GTEST_SKIP() << *missing << " is not installed";
    session_.emplace(testsupport::XSessionOptions{.wayland = testsupport::Wayland::kWeston});
    session_->ExportDisplay();
    drawing_.emplace();
    ASSERT_TRUE(drawing_->Ready());
    platform::RepaintNotice::Raise();
  }

  void Draw(float x, float y, float width, float height) {
    drawing_->Draw(kOpaqueBlack, x, y, width, height);
  }

  static bool Settles(const std::function<bool()>& condition) {
    return drawingtest::Settles(condition, 5s, 20ms);
  }

  bool Black(int x, int y) { return session_->Capture(x, y, 1, 1).At(x, y) == 0x000000; }

  std::optional<testsupport::XSession> session_;
  std::optional<drawingtest::OutlineDrawing> drawing_;
};

TEST_F(XwaylandOverlayGrowthTest, AnOutlineLargerThanTheOverlayShowsWhole) {
  Draw(200, 200, 40, 20);
  ASSERT_TRUE(Settles([&] { return Black(200, 200) && Black(240, 220); }))
      << "the first outline never showed";

  // The next step: the first outline wiped, and one far larger than the
  // overlay made for it.
  platform::RepaintNotice::Raise();
  Draw(150, 150, 600, 300);
  for (const auto& [x, y] : {std::pair{150, 150}, {750, 150}, {150, 450}, {750, 450}, {450, 450}}) {
    EXPECT_TRUE(Settles([&] { return Black(x, y); }))
        << "the grown overlay does not show (" << x << "," << y << ")";
  }
  EXPECT_TRUE(Settles([&] { return !Black(200, 200); })) << "the first outline was not wiped";
}

}  // namespace
