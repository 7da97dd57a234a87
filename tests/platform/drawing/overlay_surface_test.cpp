// Drawing on the whole screen while a compositing manager runs: the outlines
// go onto an overlay window, checked pixel by pixel as the screen shows them
// and as the overlay holds them.

// gtest comes before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/composition_state.h"
#include "platform/core/event_loop.h"
#include "platform/core/loop_deadline.h"
#include "platform/core/repaint_notice.h"
#include "platform/drawing/device_context.h"
#include "platform/drawing/x11/screen_overlay.h"
#include "platform/x11/x_connection.h"
#include "tests/platform/core/descriptor_limit.h"
#include "tests/platform/drawing/outline_drawing.h"
#include "tests/platform/drawing/pixel_checks.h"
#include "tests/support/window_pixmap.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using drawingtest::Settles;
using pixels::Channel;
using pixels::Over;
using pixels::WithinOne;
using testsupport::Image;

// The colour as a 32-bit ARGB window holds it: premultiplied.
std::uint32_t Premultiplied(std::uint32_t argb) {
  const int alpha = static_cast<int>(argb >> 24);
  std::uint32_t result = static_cast<std::uint32_t>(alpha) << 24;
  for (int shift : {16, 8, 0}) {
    const int value = (Channel(argb, shift) * alpha + 127) / 255;
    result |= static_cast<std::uint32_t>(value) << shift;
  }
  return result;
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08x", value);
  return text;
}

class OverlaySurfaceTest : public testing::Test {
 protected:
  static constexpr std::uint32_t kBackground = 0xC86432;

  void SetUp() override {
    session_.ExportDisplay();
    background_ = CreateBackground();
    ASSERT_TRUE(Settles([&] { return ScreenAt(300, 200) == kBackground; }));
    drawing_.emplace();
    ASSERT_TRUE(drawing_->Ready());
    // As the program's window does before any pulse: it paints, and the
    // overlay is up, empty, before the first outline.
    platform::RepaintNotice::Raise();
    ASSERT_TRUE(Settles([&] { return OverlayMapped(); }));
  }

  Display* Test() const { return session_.Connection(); }

  // Under a compositing manager the root window shows its own tile, not its
  // background: a window of the test's own is the known desktop.
  ::Window CreateBackground() {
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = kBackground;
    const ::Window window =
        XCreateWindow(Test(), session_.Root(), 0, 0, 800, 600, 0, CopyFromParent, InputOutput,
                      CopyFromParent, CWOverrideRedirect | CWBackPixel, &attributes);
    XMapRaised(Test(), window);
    XSync(Test(), False);
    return window;
  }

  void Draw(std::uint32_t argb, float x, float y, float width, float height) {
    drawing_->Draw(argb, x, y, width, height);
  }

  std::uint32_t ScreenAt(int x, int y) const { return session_.Capture(x, y, 1, 1).At(x, y); }

  std::optional<::Window> Overlay() const {
    return testsupport::FindTopLevelByClass(Test(), "hoverpulse-overlay", "Hoverpulse");
  }

  // Whether the overlay shows any pixel of the screen.
  bool OverlayShowing() const {
    const auto overlay = Overlay();
    return overlay && !testsupport::ShownRegion(Test(), *overlay).empty();
  }

  bool OverlayMapped() const {
    const auto overlay = Overlay();
    return overlay && testsupport::Viewable(Test(), *overlay);
  }

  // What the overlay itself holds at a pixel of the screen, alpha included.
  std::uint32_t OverlayPixel(int x, int y) const {
    const auto at = testsupport::ClientAreaOnScreen(Test(), *Overlay());
    XImage* image = XGetImage(Test(), *Overlay(), x - at.x, y - at.y, 1, 1, AllPlanes, ZPixmap);
    if (image == nullptr)
      return 0xDEADBEEF;
    const auto pixel = static_cast<std::uint32_t>(XGetPixel(image, 0, 0));
    XDestroyImage(image);
    return pixel;
  }

  // Runs the program's loop until the delay that ends a pulse has gone by
  // since now: an emptying of the overlay's shape due by then has gone out,
  // and the server has it.
  bool RunPastPulseEnd() {
    bool passed = false;
    const platform::LoopDeadline marker = platform::EventLoop::Instance().After(
        platform::ScreenOverlay::kPulseEnded, [&] { passed = true; });
    const bool reached = Settles([&] { return passed; });
    XSync(platform::XDisplay(), False);
    return reached;
  }

  // One label's pulse as the program draws it: each step a repaint and the
  // next outline, then the repaint that ends it. True once the overlay shows
  // nothing.
  bool WholePulse() {
    for (int step = 0; step < 6; ++step) {
      platform::RepaintNotice::Raise();
      const float grow = static_cast<float>(6 * step);
      Draw(0xBF000000, 100 - grow / 2, 100 - grow / 2, 40 + grow, 20 + grow);
      platform::EventLoop::Instance().ProcessPending();
    }
    platform::RepaintNotice::Raise();
    return Settles([&] { return !OverlayShowing(); });
  }

  testsupport::XSession session_{{.dpi = 96, .window_manager = false, .compositor = true}};
  ::Window background_ = 0;
  std::optional<drawingtest::OutlineDrawing> drawing_;
};

// The same example as on the root window: every pixel of the outline blended
// once, corners included, and nothing else touched.
TEST_F(OverlaySurfaceTest, ExampleRectangleBlendsExactlyItsOutlineOnce) {
  constexpr std::uint32_t kColor = 0x80000000;
  Draw(kColor, 657.5f, 386.0f, 37.0f, 16.0f);
  // What counts is the picture the compositing manager settles on: on a
  // loaded machine, xcompmgr now and then shows one frame with the box of
  // an overlay mapped moments before black.
  Image image;
  Settles([&] {
    image = session_.Capture(650, 380, 56, 30);
    return pixels::ShowsOnlyOutline(image, 658, 386, 695, 402, Over(kColor, kBackground),
                                    kBackground);
  });
  const int outline_pixels =
      pixels::ExpectOnlyOutline(image, 658, 386, 695, 402, Over(kColor, kBackground), kBackground);
  EXPECT_EQ(outline_pixels, 2 * 38 + 2 * 15);
}

// The screen shows what the root window would (the colour blended over the
// desktop); the overlay holds the colour premultiplied, transparent elsewhere.
TEST_F(OverlaySurfaceTest, ScreenShowsEachColourBlendedOverTheDesktop) {
  const std::uint32_t colors[] = {0xBF000000, 0x94000000, 0x6A000000, 0x40000000,
                                  0x15000000, 0x80FF8000, 0xFF123456};
  int left = 20;
  for (std::uint32_t color : colors) {
    Draw(color, static_cast<float>(left), 20, 30, 10);
    left += 40;
  }
  // The window grew as the outlines went further right; the compositing
  // manager repaints it in its own time.
  ASSERT_TRUE(Settles([&] {
    int corner = 20;
    return std::all_of(std::begin(colors), std::end(colors), [&](std::uint32_t color) {
      const bool shown = WithinOne(ScreenAt(corner, 20), Over(color, kBackground));
      corner += 40;
      return shown;
    });
  }));
  left = 20;
  for (std::uint32_t color : colors) {
    SCOPED_TRACE("colour " + Hex(color));
    for (const auto& [x, y] : {std::pair{left, 20}, {left + 30, 30}, {left + 12, 30}, {left, 26}}) {
      EXPECT_TRUE(WithinOne(ScreenAt(x, y), Over(color, kBackground)))
          << "screen at " << x << "," << y << ": " << Hex(ScreenAt(x, y));
      EXPECT_TRUE(WithinOne(OverlayPixel(x, y), Premultiplied(color)))
          << "overlay at " << x << "," << y << ": " << Hex(OverlayPixel(x, y));
    }
    EXPECT_EQ(ScreenAt(left + 15, 25), kBackground);
    EXPECT_EQ(OverlayPixel(left + 15, 25), 0u);
    left += 40;
  }
}

// Until a repaint, outlines pile up as they do on the root window.
TEST_F(OverlaySurfaceTest, OverlappingOutlinesBlendTwice) {
  constexpr std::uint32_t kColor = 0x80000000;
  Draw(kColor, 100, 100, 20, 20);
  Draw(kColor, 100, 100, 40, 40);
  const std::uint32_t twice = Over(kColor, Over(kColor, kBackground));
  ASSERT_TRUE(Settles([&] { return WithinOne(ScreenAt(105, 100), twice); }))
      << Hex(ScreenAt(105, 100));
  EXPECT_TRUE(WithinOne(ScreenAt(130, 100), Over(kColor, kBackground)));
}

// A compositing manager holds on to the window's pixmap until it learns
// that the window has a new one, and may meanwhile show it with the shape it
// already knows: none of the pixmaps the overlay has had, from its first
// map through the resizes its outlines ask for, ever holds anything but
// transparency and the translucent outlines.
TEST_F(OverlaySurfaceTest, NoPixmapTheOverlayHasHadHoldsAnythingOpaque) {
  constexpr std::uint32_t kColor = 0x80000000;
  std::vector<std::unique_ptr<testsupport::WindowPixmap>> held;
  const auto hold = [&] {
    XSync(platform::XDisplay(), False);
    held.push_back(std::make_unique<testsupport::WindowPixmap>(Test(), *Overlay()));
    ASSERT_TRUE(held.back()->Named()) << "the overlay is not redirected";
  };
  hold();
  Draw(kColor, 100, 100, 20, 20);
  hold();
  Draw(kColor, 100, 100, 400, 300);
  hold();
  platform::RepaintNotice::Raise();
  ASSERT_TRUE(Settles([&] { return !OverlayShowing(); }));
  for (std::size_t i = 0; i < held.size(); ++i) {
    const std::vector<std::uint32_t> pixels = held[i]->Pixels();
    ASSERT_FALSE(pixels.empty());
    const auto opaque = std::find_if(pixels.begin(), pixels.end(),
                                     [](std::uint32_t pixel) { return (pixel >> 24) > 0x80; });
    EXPECT_EQ(opaque, pixels.end())
        << "pixmap " << i << " (" << held[i]->Width() << "x" << held[i]->Height() << ") holds "
        << Hex(*opaque) << " at " << (opaque - pixels.begin()) % held[i]->Width() << ","
        << (opaque - pixels.begin()) / held[i]->Width();
  }
}

// A repaint with no draw after it wipes the whole overlay, wherever the
// outlines lie, and takes the overlay off the screen.
TEST_F(OverlaySurfaceTest, ARepaintWithNoDrawAfterItLeavesNothing) {
  Draw(0xBF000000, 100, 100, 40, 20);
  Draw(0x40000000, 500, 400, 60, 30);
  ASSERT_TRUE(Settles([&] { return ScreenAt(500, 400) != kBackground && OverlayShowing(); }));

  platform::RepaintNotice::Raise();
  EXPECT_TRUE(Settles([&] { return !OverlayShowing(); }));
  Image image;
  const bool wiped = Settles([&] {
    image = session_.Capture(0, 0, 800, 600);
    return std::all_of(image.pixels.begin(), image.pixels.end(),
                       [](std::uint32_t pixel) { return pixel == kBackground; });
  });
  for (std::size_t i = 0; !wiped && i < image.pixels.size(); ++i) {
    ASSERT_EQ(image.pixels[i], kBackground)
        << "at " << i % 800 << "," << i / 800 << ": " << Hex(image.pixels[i]);
  }
}

// As every pulse step does it: the repaint's wipe and the next outline show
// together, and the overlay stays up with the new outline.
TEST_F(OverlaySurfaceTest, ADrawRightAfterARepaintReplacesTheOldOutline) {
  constexpr std::uint32_t kColor = 0xBF000000;
  Draw(kColor, 100, 100, 40, 20);
  ASSERT_TRUE(Settles([&] { return ScreenAt(100, 100) != kBackground; }));

  platform::RepaintNotice::Raise();
  Draw(kColor, 300, 100, 40, 20);
  ASSERT_TRUE(Settles([&] { return ScreenAt(300, 100) != kBackground; }));
  // The overlay moved to the new outline; what it uncovered the compositing
  // manager repaints in its own time.
  EXPECT_TRUE(Settles([&] { return ScreenAt(100, 100) == kBackground; }))
      << Hex(ScreenAt(100, 100));
  // However long the loop runs on, also past the delay that ends a pulse,
  // the new outline stays until the next repaint.
  ASSERT_TRUE(RunPastPulseEnd());
  EXPECT_TRUE(OverlayShowing());
  EXPECT_TRUE(Settles([&] { return WithinOne(ScreenAt(300, 100), Over(kColor, kBackground)); }));
}

TEST_F(OverlaySurfaceTest, ATransparentColourDoesNotPutTheOverlayUp) {
  Draw(0x00000000, 100, 100, 40, 20);
  XSync(platform::XDisplay(), False);
  EXPECT_TRUE(Overlay().has_value()) << "the overlay is made with the screen graphics";
  EXPECT_FALSE(OverlayShowing());
}

// Above every window, about twice the outline's box around it, with nothing
// to take input, and named so that a compositing manager's rules can pick it
// out.
TEST_F(OverlaySurfaceTest, OverlayIsATopmostClickThroughWindowAroundTheOutline) {
  for (int cycle = 1; cycle <= 2; ++cycle) {
    SCOPED_TRACE("cycle " + std::to_string(cycle));
    // Another window raised over it meanwhile does not keep it down.
    XRaiseWindow(Test(), background_);
    XSync(Test(), False);
    Draw(0xBF000000, 100, 100, 40, 20);
    ASSERT_TRUE(Settles([&] { return OverlayShowing(); }));
    const ::Window overlay = *Overlay();

    ::Window root_return = 0, parent_return = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    XQueryTree(Test(), session_.Root(), &root_return, &parent_return, &children, &count);
    ASSERT_GT(count, 0u);
    EXPECT_EQ(children[count - 1], overlay) << "not on top";
    XFree(children);
    platform::RepaintNotice::Raise();
    ASSERT_TRUE(Settles([&] { return !OverlayShowing(); }));
  }
  const ::Window overlay = *Overlay();

  XWindowAttributes attributes;
  ASSERT_TRUE(XGetWindowAttributes(Test(), overlay, &attributes));
  EXPECT_TRUE(attributes.override_redirect);
  EXPECT_EQ(attributes.depth, 32);

  // Columns 100 to 140, rows 100 to 120: a box of 41 by 21 pixels.
  Draw(0xBF000000, 100, 100, 40, 20);
  ASSERT_TRUE(Settles([&] { return OverlayShowing(); }));
  const auto shown = testsupport::ShownRegion(Test(), overlay);
  ASSERT_FALSE(shown.empty());
  int left = shown[0].x, top = shown[0].y, right = left, bottom = top;
  for (const auto& r : shown) {
    left = std::min(left, r.x);
    top = std::min(top, r.y);
    right = std::max(right, r.x + r.width);
    bottom = std::max(bottom, r.y + r.height);
  }
  EXPECT_LE(left, 100);
  EXPECT_LE(top, 100);
  EXPECT_GE(right, 141);
  EXPECT_GE(bottom, 121);
  // Room for the pulse's larger outlines, and sideways for those of a
  // neighbouring label on the same row, but no more.
  EXPECT_LE(bottom - top, 3 * 21) << "more of the screen than it needs";
  EXPECT_LE(testsupport::Area(shown), 20L * 41 * 21) << "more of the screen than it needs";

  // The pointer over the outline is over the window below it, for the server.
  session_.MovePointer(100, 110);
  ::Window pointer_root = 0, child = 0;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned mask = 0;
  ASSERT_TRUE(XQueryPointer(Test(), session_.Root(), &pointer_root, &child, &root_x, &root_y, &x,
                            &y, &mask));
  EXPECT_EQ(child, background_) << "the overlay takes input";

  EXPECT_EQ(testsupport::ReadStringProperty(Test(), overlay, "WM_CLASS"),
            std::string("hoverpulse-overlay\0Hoverpulse\0", 30));
  const auto type = testsupport::ReadCardinalProperty(Test(), overlay, "_NET_WM_WINDOW_TYPE");
  ASSERT_EQ(type.size(), 1u);
  EXPECT_EQ(static_cast<Atom>(type[0]), XInternAtom(Test(), "_NET_WM_WINDOW_TYPE_DESKTOP", False));
}

// Wherever the outlines lie, also far from the first and beyond what once
// was the screen's edge, the window follows them and shows them exactly.
TEST_F(OverlaySurfaceTest, FollowsOutlinesAnywhereOnTheScreen) {
  constexpr std::uint32_t kColor = 0x80000000;
  for (const auto& [x, y] : {std::pair{100, 100}, {700, 500}, {20, 560}, {730, 20}}) {
    SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
    platform::RepaintNotice::Raise();
    Draw(kColor, static_cast<float>(x), static_cast<float>(y), 40, 20);
    Image image;
    Settles([&] {
      image = session_.Capture(x - 8, y - 8, 57, 37);
      return pixels::ShowsOnlyOutline(image, x, y, x + 40, y + 20, Over(kColor, kBackground),
                                      kBackground);
    });
    EXPECT_EQ(pixels::ExpectOnlyOutline(image, x, y, x + 40, y + 20, Over(kColor, kBackground),
                                        kBackground),
              2 * 41 + 2 * 19);
  }
}

// Between outlines and once they are wiped, the overlay stays mapped with
// nothing in it: mapping it again would have a fading compositing manager
// fade the next outline in. What it held is transparent, its shape empty.
TEST_F(OverlaySurfaceTest, StaysMappedAndEmptyBetweenOutlines) {
  Draw(0xBF000000, 100, 100, 40, 20);
  ASSERT_TRUE(Settles([&] { return OverlayShowing(); }));
  const ::Window overlay = *Overlay();
  XSelectInput(Test(), overlay, StructureNotifyMask);
  XSync(Test(), False);
  for (int step = 1; step <= 6; ++step) {
    platform::RepaintNotice::Raise();
    const float grow = static_cast<float>(6 * step);
    Draw(0xBF000000, 100 - grow / 2, 100 - grow / 2, 40 + grow, 20 + grow);
  }
  platform::RepaintNotice::Raise();
  ASSERT_TRUE(Settles([&] { return !OverlayShowing(); }));
  EXPECT_TRUE(OverlayMapped());
  EXPECT_EQ(OverlayPixel(100, 100), 0u);
  int maps = 0;
  int unmaps = 0;
  XSync(Test(), False);
  while (XPending(Test()) > 0) {
    XEvent event;
    XNextEvent(Test(), &event);
    maps += event.type == MapNotify;
    unmaps += event.type == UnmapNotify;
  }
  EXPECT_EQ(maps, 0);
  EXPECT_EQ(unmaps, 0);
}

// Two labels side by side pulsing by turns, as when both are hovered: the
// window neither moves nor changes size, nor changes its shape, from the
// first outline to the last of the cycle, also across the wipes between
// them. A compositing manager may show a window that moved, or changed size
// or shape, with its old pixels for a frame or more: a whole step lost.
TEST_F(OverlaySurfaceTest, NeighbouringOutlinesTakeTurnsOnAWindowThatHoldsStill) {
  constexpr std::uint32_t kColor = 0xBF000000;
  const auto outline = [&](int step, float centre_x) {
    const float width = 37.0f + 6.0f * static_cast<float>(step);
    const float height = 16.0f + 2.5f * static_cast<float>(step);
    Draw(kColor, centre_x - width / 2, 394 - height / 2, width, height);
  };
  outline(0, 676);
  ASSERT_TRUE(Settles([&] { return OverlayShowing(); }));
  const ::Window overlay = *Overlay();
  XSelectInput(Test(), overlay, StructureNotifyMask);
  XShapeSelectInput(Test(), overlay, ShapeNotifyMask);
  XSync(Test(), False);
  for (int step = 0; step < 5; ++step) {
    for (const float centre_x : {596.0f, 676.0f}) {
      platform::RepaintNotice::Raise();
      outline(step, centre_x);
      platform::EventLoop::Instance().ProcessPending();
    }
  }
  // The wipe that ends one label's cycle, and the other label's next outline.
  platform::RepaintNotice::Raise();
  platform::EventLoop::Instance().ProcessPending();
  outline(0, 596);
  ASSERT_TRUE(Settles([&] { return WithinOne(ScreenAt(578, 386), Over(kColor, kBackground)); }))
      << Hex(ScreenAt(578, 386));
  EXPECT_EQ(ScreenAt(658, 386), kBackground) << "the other label's outline stayed";

  int configures = 0;
  int reshapes = 0;
  int shape_event = 0;
  int shape_error = 0;
  XShapeQueryExtension(Test(), &shape_event, &shape_error);
  XSync(Test(), False);
  while (XPending(Test()) > 0) {
    XEvent event;
    XNextEvent(Test(), &event);
    configures += event.type == ConfigureNotify;
    reshapes += event.type == shape_event + ShapeNotify;
  }
  EXPECT_EQ(configures, 0);
  EXPECT_EQ(reshapes, 0);
}

// The next outline within the delay after a wipe (the next cycle's first,
// or the other label's) keeps the overlay up past the delay.
TEST_F(OverlaySurfaceTest, AnOutlineSoonAfterAWipeOutlastsTheDelayThatEndsAPulse) {
  constexpr std::uint32_t kColor = 0xBF000000;
  Draw(kColor, 100, 100, 40, 20);
  ASSERT_TRUE(Settles([&] { return OverlayShowing(); }));
  platform::RepaintNotice::Raise();
  platform::EventLoop::Instance().ProcessPending();
  Draw(kColor, 300, 100, 40, 20);
  ASSERT_TRUE(RunPastPulseEnd());
  EXPECT_TRUE(OverlayShowing());
  EXPECT_TRUE(Settles([&] { return WithinOne(ScreenAt(300, 100), Over(kColor, kBackground)); }));
}

// With no descriptor to be had, a whole pulse still draws, wipes and ends:
// none of its steps needs one, and nothing is reported.
TEST_F(OverlaySurfaceTest, AWholePulseNeedsNoDescriptor) {
  // Once first: the sanitizers open a pipe the first time they check a call.
  ASSERT_TRUE(WholePulse());
  std::vector<std::string> errors;
  bool ended = false;
  {
    const coretest::NoFreeDescriptors limit;
    ASSERT_TRUE(limit.Applied());
    platform::EventLoop::Instance().SetExceptionHandler([&](std::exception_ptr error) {
      try {
        std::rethrow_exception(error);
      } catch (const std::exception& e) {
        errors.emplace_back(e.what());
      } catch (...) {
        errors.emplace_back("unknown error");
      }
    });
    ended = WholePulse();
    platform::EventLoop::Instance().SetExceptionHandler(nullptr);
  }
  EXPECT_EQ(errors, std::vector<std::string>{});
  EXPECT_TRUE(ended) << "the overlay still shows the pulse";
}

// Once a pulse has ended (a wipe, and no outline after it for longer than a
// period), the window shows nothing of the screen again.
TEST_F(OverlaySurfaceTest, ShowsNothingOnceThePulseHasEnded) {
  Draw(0xBF000000, 100, 100, 40, 20);
  ASSERT_TRUE(Settles([&] { return OverlayShowing(); }));
  platform::RepaintNotice::Raise();
  ASSERT_TRUE(Settles([&] { return ScreenAt(100, 100) == kBackground; }));
  EXPECT_TRUE(Settles([&] { return !OverlayShowing(); }));
  EXPECT_TRUE(OverlayMapped());
  // And the next pulse shows on it as the first did.
  Draw(0x80000000, 300, 200, 40, 20);
  EXPECT_TRUE(
      Settles([&] { return WithinOne(ScreenAt(300, 200), Over(0x80000000, kBackground)); }));
}

// The path is chosen afresh for each draw: the root window once the
// compositing manager has gone (and with it whatever the overlay showed),
// the overlay again once one is back.
TEST_F(OverlaySurfaceTest, FollowsTheCompositingManagerStoppingAndStarting) {
  constexpr std::uint32_t kColor = 0xBF000000;
  Draw(kColor, 100, 100, 40, 20);
  ASSERT_TRUE(Settles([&] { return OverlayShowing(); }));

  session_.StopCompositor();
  ASSERT_TRUE(Settles([&] { return !OverlayShowing(); })) << "the overlay stayed up";
  Draw(kColor, 300, 100, 40, 20);
  XSync(platform::XDisplay(), False);
  EXPECT_TRUE(WithinOne(ScreenAt(300, 100), Over(kColor, kBackground)))
      << "not drawn on the root window: " << Hex(ScreenAt(300, 100));
  EXPECT_FALSE(OverlayShowing());

  session_.StartCompositor();
  // What was drawn on the root window went into the window's own pixels when
  // the compositing manager took it over; it goes when the window repaints.
  XClearWindow(Test(), background_);
  ASSERT_TRUE(Settles([&] { return ScreenAt(300, 100) == kBackground; }));
  Draw(kColor, 500, 100, 40, 20);
  EXPECT_TRUE(Settles([&] { return OverlayShowing(); }));
  EXPECT_TRUE(Settles([&] { return WithinOne(ScreenAt(500, 100), Over(kColor, kBackground)); }));
}

// The screen drawing made at start-up asks whether a compositing manager
// runs only once the program's first frame is on its way, so that frame
// waits on none of those questions; asked for the answer, it finds out then.
class CompositorWatchStartTest : public testing::Test {
 protected:
  void SetUp() override { session_.ExportDisplay(); }

  testsupport::XSession session_{{.dpi = 96, .window_manager = false, .compositor = true}};
};

TEST_F(CompositorWatchStartTest, WaitsForTheFirstFrame) {
  if (platform::RepaintNotice::AnyRaised())
    GTEST_SKIP() << "a window of this process has repainted already";
  const auto overlay = platform::ScreenOverlay::Shared();
  platform::EventLoop::Instance().ProcessPending();
  EXPECT_FALSE(platform::CompositionState::Composited());
  platform::RepaintNotice::Raise();
  EXPECT_TRUE(Settles([] { return platform::CompositionState::Composited(); }));
}

TEST_F(CompositorWatchStartTest, AnswersAtOnceWhenAsked) {
  const auto overlay = platform::ScreenOverlay::Shared();
  EXPECT_TRUE(overlay->Composited());
  EXPECT_TRUE(platform::CompositionState::Composited());
}

}  // namespace
