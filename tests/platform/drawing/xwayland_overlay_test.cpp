// The overlay on a Wayland desktop's Xwayland, where the compositor shows
// each X window from its own buffers: an overlay that has to grow for a
// larger outline shows all of it.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/free_and_nil.h"
#include "app/graphics_library.h"
#include "app/screen_drawing.h"
#include "platform/core/event_loop.h"
#include "platform/core/repaint_notice.h"
#include "platform/x11/x_connection.h"
#include "tests/platform/drawing/pixel_checks.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;

constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

class XwaylandOverlayGrowthTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kWeston))
      GTEST_SKIP() << *missing << " is not installed";
    session_.emplace(testsupport::XSessionOptions{.wayland = testsupport::Wayland::kWeston});
    session_->ExportDisplay();
    overlay::StartGraphics();
    graphics_ = overlay::CreateScreenGraphics();
    pen_ = overlay::CreatePulsePen();
    ASSERT_NE(graphics_, nullptr);
    ASSERT_NE(pen_, nullptr);
    platform::RepaintNotice::Raise();
  }

  void TearDown() override {
    if (!session_)
      return;
    overlay::FreeAndNil(graphics_);
    overlay::FreeAndNil(pen_);
    overlay::StopGraphics();
    platform::CloseXDisplay();
  }

  void Draw(float x, float y, float width, float height) {
    overlay::SetPulseColor(pen_, kOpaqueBlack);
    overlay::DrawPulseRectangle(graphics_, pen_, x, y, width, height);
  }

  // The program's side runs its message loop meanwhile, as between ticks.
  bool Settles(const std::function<bool()>& condition) {
    return testsupport::WaitUntil(
        [&] {
          XSync(platform::XDisplay(), False);
          platform::EventLoop::Instance().ProcessPending();
          return condition();
        },
        5s, 20ms);
  }

  bool Black(int x, int y) { return session_->Capture(x, y, 1, 1).At(x, y) == 0x000000; }

  std::optional<testsupport::XSession> session_;
  platform::TGPGraphics* graphics_ = nullptr;
  platform::TGPPen* pen_ = nullptr;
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
