// Drawing on the whole screen, checked pixel by pixel on a private X server.

// gtest comes before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdlib>

#include "app/free_and_nil.h"
#include "app/graphics_library.h"
#include "app/screen_drawing.h"
#include "platform/drawing/gdiplus_api.h"
#include "platform/drawing/gdiplus_objects.h"
#include "platform/drawing/screen_dc.h"
#include "platform/x11/x_connection.h"
#include "tests/platform/drawing/pixel_checks.h"
#include "tests/support/x_session.h"

namespace {

using pixels::Channel;
using pixels::Over;
using pixels::WithinOne;
using testsupport::Image;

// The fixture works over two X connections: the session's own, behind Test(), paints the
// background and captures the screen, while platform::XDisplay() carries the drawing under test.
// The server keeps order within one connection but not between two, so each side syncs before the
// other relies on what it did.
class ScreenDrawingTest : public testing::Test {
 protected:
  // Red 200, green 100, blue 50: three different channels, so a blend that swapped them would
  // show.
  static constexpr std::uint32_t kBackground = 0xC86432;

  // The display is exported before anything opens the program's connection, and the library is
  // started before the objects, since CreateScreenGraphics gives null without it. A failed ASSERT
  // here keeps the test body from running; TearDown still runs.
  void SetUp() override {
    session_.ExportDisplay();
    PaintRoot(kBackground);
    app_drawing::StartGraphics();
    graphics_ = app_drawing::CreateScreenGraphics();
    pen_ = app_drawing::CreatePulsePen();
    ASSERT_NE(graphics_, nullptr);
    ASSERT_NE(pen_, nullptr);
    ASSERT_EQ(graphics_->GetLastStatus(), platform::Ok);
  }

  // Reverse of SetUp: the drawing objects go before the library that made them, and the connection
  // is closed while session_ still keeps the server up.
  void TearDown() override {
    app_drawing::FreeAndNil(graphics_);
    app_drawing::FreeAndNil(pen_);
    app_drawing::StopGraphics();
    platform::CloseXDisplay();
  }

  Display* Test() const { return session_.Connection(); }

  // Setting the background changes no pixel by itself; the clear fills the root with it, and the
  // sync makes sure that is done before the program draws over another connection.
  void PaintRoot(std::uint32_t rgb) {
    XSetWindowBackground(Test(), session_.Root(), rgb);
    XClearWindow(Test(), session_.Root());
    XSync(Test(), False);
  }

  // What the screen shows once the server has handled all the program asked.
  Image Screen(int x, int y, int width, int height) {
    XSync(platform::XDisplay(), False);
    return session_.Capture(x, y, width, height);
  }

  // With no window manager, a test's window stays exactly where it was created and gets no frame,
  // so fixed screen coordinates hold.
  testsupport::XSession session_{{.dpi = 96, .window_manager = false}};
  platform::TGPGraphics* graphics_ = nullptr;
  platform::TGPPen* pen_ = nullptr;
};

// The first pulse step around the right-hand label has its left edge on a
// half pixel. Every pixel of the outline is blended once (corners included)
// and nothing else changes.
TEST_F(ScreenDrawingTest, ExampleRectangleBlendsExactlyItsOutlineOnce) {
  // Black at alpha 128 of 255 keeps about half of the background: 200, 100, 50 become roughly 100,
  // 50, 25. A pixel blended twice would drop to about a quarter.
  constexpr std::uint32_t kColor = 0x80000000;
  app_drawing::SetPulseColor(pen_, kColor);
  // Both vertical edges fall on halves and land on the higher column: 657.5 on 658, and 657.5 + 37
  // = 694.5 on 695. The rows are whole: 386 and 386 + 16 = 402.
  app_drawing::DrawPulseRectangle(graphics_, pen_, 657.5f, 386.0f, 37.0f, 16.0f);

  const Image image = Screen(650, 380, 56, 30);
  const int outline_pixels =
      pixels::ExpectOnlyOutline(image, 658, 386, 695, 402, Over(kColor, kBackground), kBackground);
  // Columns 658 to 695 make 38 pixels for each horizontal edge. Rows 386 to 402 are 17, less the
  // two corner rows already counted, so 15 for each vertical edge: 106 in all.
  EXPECT_EQ(outline_pixels, 2 * 38 + 2 * 15);
}

TEST_F(ScreenDrawingTest, BlendsEachColourOverTheScreenSourceOver) {
  // The pulse's own alphas in black, then colours to show premultiplying.
  const std::uint32_t colors[] = {0xBF000000, 0x94000000, 0x6A000000, 0x40000000,
                                  0x15000000, 0x00000000, 0x80FF8000, 0xFF123456};
  int left = 20;
  // Each colour gets a fresh strip: an outline covers 31 columns and the next starts 40 further
  // on, so no blend lands on an earlier one.
  for (std::uint32_t color : colors) {
    app_drawing::SetPulseColor(pen_, color);
    app_drawing::DrawPulseRectangle(graphics_, pen_, static_cast<float>(left), 20, 30, 10);
    const Image image = Screen(left, 20, 31, 11);
    // Two opposite corners, then a point on the bottom edge and one on the left. For 0x80FF8000
    // the red is about 255 * 128/255 + 200 * 127/255 = 228; adding the colour without scaling it
    // by alpha would overflow the channel.
    for (const auto& [x, y] : {std::pair{left, 20}, {left + 30, 30}, {left + 12, 30}, {left, 26}}) {
      EXPECT_TRUE(WithinOne(image.At(x, y), Over(color, kBackground)))
          << std::hex << "colour 0x" << color << std::dec << " at " << x << "," << y;
    }
    EXPECT_EQ(image.At(left + 15, 25), kBackground);
    left += 40;
  }
}

// Drawing lands over the windows on screen and stays there until whatever lies
// beneath repaints.
TEST_F(ScreenDrawingTest, LandsOverAWindowAndStaysUntilItRepaints) {
  constexpr std::uint32_t kWindowColor = 0x3366CC;
  constexpr std::uint32_t kColor = 0x80000000;
  // The window covers x 600 to 749 and y 350 to 429. The outline runs from 580,340 to 680,390, so
  // its right and bottom edges cross the window while its top and left edges lie on the root.
  const ::Window window =
      XCreateSimpleWindow(Test(), session_.Root(), 600, 350, 150, 80, 0, 0, kWindowColor);
  XMapWindow(Test(), window);
  XSync(Test(), False);
  // The window's background must be on screen before the outline is drawn; painted later, it would
  // wipe the part under test.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] { return session_.Capture(640, 370, 1, 1).At(640, 370) == kWindowColor; },
      std::chrono::seconds(5)));

  app_drawing::SetPulseColor(pen_, kColor);
  app_drawing::DrawPulseRectangle(graphics_, pen_, 580, 340, 100, 50);
  const auto check = [&](int x, int y, std::uint32_t expected, const char* what) {
    EXPECT_TRUE(WithinOne(Screen(x, y, 1, 1).At(x, y), expected))
        << what << " at " << x << "," << y;
  };
  for (int round : {1, 2}) {
    SCOPED_TRACE(round == 1 ? "just drawn" : "after another round trip");
    check(680, 370, Over(kColor, kWindowColor), "right edge over the window");
    check(640, 390, Over(kColor, kWindowColor), "bottom edge over the window");
    check(590, 340, Over(kColor, kBackground), "top edge over the root");
    check(640, 370, kWindowColor, "inside, on the window");
  }

  // The clear repaints the window's own pixels only, so the part of the outline on the root has to
  // survive it.
  XClearWindow(Test(), window);
  XSync(Test(), False);
  check(680, 370, kWindowColor, "right edge, window repainted");
  check(640, 390, kWindowColor, "bottom edge, window repainted");
  check(590, 340, Over(kColor, kBackground), "top edge, root not repainted");
  XDestroyWindow(Test(), window);
}

// DrawRectangle returns the result of its own call, while GetLastStatus goes on reporting an
// earlier failure even after a later draw succeeds.
TEST_F(ScreenDrawingTest, StatusIsKeptUntilACallFailsAndFailedDrawsDrawNothing) {
  EXPECT_EQ(graphics_->DrawRectangle(nullptr, 10, 10, 5, 5), platform::InvalidParameter);
  EXPECT_EQ(graphics_->GetLastStatus(), platform::InvalidParameter);
  // A negative height is accepted but gives no outline; the next call passes NaN as the width,
  // which is refused.
  EXPECT_EQ(graphics_->DrawRectangle(pen_, 10, 10, 5, -5), platform::Ok);
  EXPECT_EQ(graphics_->DrawRectangle(pen_, 10, 10, 0.0f / 0.0f, 5), platform::InvalidParameter);
  EXPECT_EQ(graphics_->GetLastStatus(), platform::InvalidParameter);
  const Image before = Screen(0, 0, 40, 40);
  for (int x = 0; x < 40; ++x) {
    for (int y = 0; y < 40; ++y)
      ASSERT_EQ(before.At(x, y), kBackground) << x << "," << y;
  }

  EXPECT_EQ(graphics_->DrawRectangle(pen_, 10, 10, 5, 5), platform::Ok);
  EXPECT_EQ(graphics_->GetLastStatus(), platform::InvalidParameter);
  // The far corner, 10 + 5. No colour was set in this test, so this also shows that a new pulse
  // pen is opaque black.
  EXPECT_EQ(Screen(15, 15, 1, 1).At(15, 15), 0x000000u);
}

TEST_F(ScreenDrawingTest, MissingObjectsDrawNothing) {
  platform::TGPPen* no_pen = nullptr;
  platform::TGPGraphics* no_graphics = nullptr;
  app_drawing::SetPulseColor(pen_, 0x40000000);
  // Counted after the fixture has made its own objects, so a rise could only come from the calls
  // below.
  const std::size_t blocks = platform::GdipAllocatedBlocks();
  app_drawing::SetPulseColor(no_pen, 0xFF000000);
  app_drawing::DrawPulseRectangle(graphics_, no_pen, 10, 10, 5, 5);
  app_drawing::DrawPulseRectangle(no_graphics, pen_, 10, 10, 5, 5);
  EXPECT_EQ(platform::GdipAllocatedBlocks(), blocks) << "no object was made in their place";
  platform::ARGB color = 0;
  EXPECT_EQ(pen_->GetColor(&color), platform::Ok);
  EXPECT_EQ(color, 0x40000000u) << "the colour for the missing pen went nowhere";
  // A null pen handed on to DrawRectangle would have left InvalidParameter here, so Ok shows the
  // helper stopped before the call.
  EXPECT_EQ(graphics_->GetLastStatus(), platform::Ok) << "the graphics object was not called";
  const Image image = Screen(10, 10, 6, 6);
  for (std::uint32_t pixel : image.pixels)
    EXPECT_EQ(pixel, kBackground);
}

// A plain TEST, because the fixture would start the library.
TEST(ScreenGraphicsTest, CannotBeMadeWithoutTheLibrary) {
  testsupport::XSession session({.dpi = 96, .window_manager = false});
  session.ExportDisplay();
  EXPECT_EQ(app_drawing::CreateScreenGraphics(), nullptr);
  EXPECT_EQ(platform::GdipAllocatedBlocks(), 0u);
  // The address of a local serves as a non-null handle that belongs to no window.
  int some_window = 0;
  EXPECT_EQ(platform::GetDC(reinterpret_cast<platform::HWND>(&some_window)), nullptr);
  platform::CloseXDisplay();
}

}  // namespace
