// The test form as a native Wayland toplevel on a headless sway without
// Xwayland, the test process its client: what sway knows of it, resizes
// from the compositor, the scroll bars, hover notices, held buttons,
// repaints and a scaled output.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/core/event_loop.h"
#include "platform/core/window_system.h"
#include "platform/drawing/device_context.h"
#include "platform/drawing/gdiplus_api.h"
#include "platform/drawing/screen_dc.h"
#include "platform/drawing/wayland/pulse_subsurface.h"
#include "platform/ui/wayland/wayland_form_window.h"
#include "platform/wayland/wayland_connection.h"
#include "tests/platform/ui/native_sway.h"
#include "tests/platform/ui/ui_fixture.h"
#include "tests/support/child_process.h"
#include "tests/support/wayland_desktop.h"

namespace uitest {
namespace {

using platform::TRect;
using testsupport::WindowArea;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr char kAppId[] = "hoverpulse";
constexpr char kTitle[] = "UiTestForm";
constexpr int kClientWidth = 202;
constexpr int kClientHeight = 72;
constexpr int kWindowAt = 100;
constexpr int kFrameSlack = 40;
constexpr std::uint32_t kFace = 0xF0F0F0;
constexpr TRect kLabel1Bounds = {112, 32, 143, 45};
constexpr TRect kLabel2Bounds = {32, 32, 63, 45};
// The form's own background, below the labels.
constexpr platform::TPoint kBackground = {10, 60};

class WaylandFormWindowTest : public testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kSway))
      GTEST_SKIP() << "sway desktop: " << *missing << " is not installed";
    sway_ = std::make_unique<uitest::NativeSway>(kScreenWidth, kScreenHeight);
    desktop_ = &sway_->Desktop();
    platform::Application->CreateForm(form_);
    form_->Show();
    ASSERT_TRUE(RunLoopUntil([&] { return form_->PaintCount() > 0; }, 20s));
    ASSERT_TRUE(PlaceWindow());
    ASSERT_TRUE(FindClientOrigin());
    form_->events.clear();
  }

  // Where sway shows the view is its window geometry, which holds the
  // frame libdecor draws when sway draws none: the client area lies where
  // the pointer says it does.
  bool FindClientOrigin() {
    const platform::TPoint probe = {area_->x + 100, area_->y + 40};
    desktop_->MovePointer(probe.x, probe.y);
    if (!RunLoopUntil([&] { return Window().PointerPosition().has_value(); }, 10s))
      return false;
    const platform::TPoint at = *Window().PointerPosition();
    area_->x = probe.x - at.x;
    area_->y = probe.y - at.y;
    return true;
  }

  void TearDown() override {
    platform::Application->DestroyForms();
    platform::EventLoop::Instance().ClearQuit();
    sway_.reset();
  }

  void Sway(const std::string& command) { desktop_->RunCommand(command); }
  void SwayOnForm(const std::string& command) {
    Sway(std::string("[app_id=\"") + kAppId + "\"] " + command);
  }

  std::string Tree() { return sway_->Tree(); }

  // Moves the form's window to a known place and runs the loop until sway
  // shows it there.
  bool PlaceWindow() {
    if (!RunLoopUntil([&] { return desktop_->FindWindow(kAppId).has_value(); }, 20s))
      return false;
    SwayOnForm("move absolute position " + std::to_string(kWindowAt) + " " +
               std::to_string(kWindowAt));
    // sway's frame is moved there; the content lies just inside it.
    const auto inside = [](int at) { return at >= kWindowAt && at <= kWindowAt + kFrameSlack; };
    return RunLoopUntil(
        [&] {
          area_ = desktop_->FindWindow(kAppId);
          return area_ && inside(area_->x) && inside(area_->y);
        },
        20s);
  }

  // sway's resize sets its frame's size, the frame included: the client
  // area is what sway's tree says the content is, once the form has it.
  void ResizeFrame(int width, int height) {
    SwayOnForm("resize set " + std::to_string(width) + " " + std::to_string(height));
    std::optional<WindowArea> content;
    ASSERT_TRUE(RunLoopUntil(
        [&] {
          content = desktop_->FindWindow(kAppId);
          return content && content->width < kClientWidth && content->height < kClientHeight &&
                 form_->ClientWidth() == content->width && form_->ClientHeight() == content->height;
        },
        10s))
        << "the form is " << form_->ClientWidth() << "x" << form_->ClientHeight();
  }

  platform::WaylandFormWindow& Window() {
    return *platform::FindWaylandFormWindow(form_->WindowId());
  }
  const platform::SurfacePresenter& Presenter() { return Window().Presenter(); }

  // Rests the pointer on a client point and runs the loop until the form
  // has it there, its idle step included.
  void PointAt(platform::TPoint client) {
    desktop_->MovePointer(area_->x + client.x, area_->y + client.y);
    // sway hands a floating window's pointer on a pixel off from where it
    // shows it: near enough is on the same control.
    const auto arrived = [&] {
      const auto at = Window().PointerPosition();
      return at && std::abs(at->x - client.x) <= 1 && std::abs(at->y - client.y) <= 1 &&
             form_->ControlAt(*at) == form_->ControlAt(client);
    };
    ASSERT_TRUE(RunLoopUntil(arrived, 10s))
        << "the pointer never reached " << client.x << "," << client.y << " but "
        << (Window().PointerPosition() ? std::to_string(Window().PointerPosition()->x) + "," +
                                             std::to_string(Window().PointerPosition()->y)
                                       : std::string("is off the window"));
    platform::Application->Idle();
  }
  static platform::TPoint CentreOf(const platform::TControl& control) {
    return {control.Left() + control.Width() / 2, control.Top() + control.Height() / 2};
  }

  // Processes messages, never idling, until `done` or a generous cap.
  static bool ProcessMessagesUntil(const std::function<bool()>& done) {
    return testsupport::WaitUntil(
        [&] {
          platform::Application->ProcessMessages();
          return done();
        },
        10s, 1ms);
  }

  std::unique_ptr<uitest::NativeSway> sway_;
  testsupport::WaylandDesktop* desktop_ = nullptr;
  TTestForm* form_ = nullptr;
  std::optional<WindowArea> area_;
};

TEST_F(WaylandFormWindowTest, ShowsAsAToplevelOfTheDesignedClientSize) {
  const std::string tree = Tree();
  const std::size_t app_id = tree.find(std::string("\"app_id\": \"") + kAppId + "\"");
  ASSERT_NE(app_id, std::string::npos) << tree;
  const std::size_t view = tree.rfind("\"type\": \"floating_con\"", app_id);
  ASSERT_NE(view, std::string::npos);
  EXPECT_NE(tree.substr(view, app_id - view).find(std::string("\"name\": \"") + kTitle + "\""),
            std::string::npos)
      << "the view with the app_id is titled " << kTitle;
  EXPECT_EQ(area_->width, kClientWidth);
  EXPECT_EQ(area_->height, kClientHeight);
  EXPECT_EQ(form_->ClientWidth(), kClientWidth);
  EXPECT_EQ(form_->ClientHeight(), kClientHeight);
  EXPECT_EQ(form_->ClientOrigin(), (platform::TPoint{0, 0}));
  EXPECT_EQ(form_->BoundsRect(), (TRect{-4, -23, 206, 76}));
}

// sway's resize reaches the form; labels that no longer fit bring the
// bars, and the wheel and the thumb scroll them.
TEST_F(WaylandFormWindowTest, ACompositorResizeBringsScrollBarsThatScroll) {
  ResizeFrame(100, 40);
  const int width = form_->ClientWidth();
  const int height = form_->ClientHeight();
  area_ = desktop_->FindWindow(kAppId);
  ASSERT_TRUE(area_);
  EXPECT_EQ(form_->Label1->BoundsRect(), kLabel1Bounds);
  platform::TControlScrollBar& horizontal = form_->HorzScrollBar();
  platform::TControlScrollBar& vertical = form_->VertScrollBar();
  ASSERT_TRUE(horizontal.IsScrollBarVisible());
  ASSERT_TRUE(vertical.IsScrollBarVisible());
  EXPECT_EQ(horizontal.MaxPosition(), 143 - (width - 16));
  EXPECT_EQ(vertical.MaxPosition(), 45 - (height - 16));

  PointAt({10, 10});
  Sway("seat seat0 cursor press button5");
  Sway("seat seat0 cursor release button5");
  ASSERT_TRUE(RunLoopUntil([&] { return vertical.Position() > 0; }, 10s))
      << "the wheel did not scroll";
  EXPECT_EQ(form_->Label1->Top(), 32 - vertical.Position());

  const TRect thumb = horizontal.PartRect(platform::ScrollBarPart::Thumb);
  PointAt({thumb.left + 2, thumb.top + 8});
  Sway("seat seat0 cursor press button1");
  ASSERT_TRUE(RunLoopUntil([&] { return horizontal.Dragging(); }, 10s));
  PointAt({width - 1, thumb.top + 8});  // past the end of the track
  Sway("seat seat0 cursor release button1");
  ASSERT_TRUE(RunLoopUntil([&] { return !horizontal.Dragging(); }, 10s));
  EXPECT_EQ(horizontal.Position(), horizontal.MaxPosition());
  EXPECT_EQ(form_->Label1->Left(), 112 - horizontal.MaxPosition());

  SwayOnForm("resize set 400 300");
  ASSERT_TRUE(RunLoopUntil([&] { return !horizontal.IsScrollBarVisible(); }, 10s));
  EXPECT_FALSE(vertical.IsScrollBarVisible());
  EXPECT_EQ(form_->Label1->BoundsRect(), kLabel1Bounds);
}

TEST_F(WaylandFormWindowTest, EachCrossingRaisesOneNoticeLeaveBeforeEnter) {
  PointAt(CentreOf(*form_->Label1));
  PointAt({form_->Label1->Left() + 3, form_->Label1->Top() + 2});  // still on it
  PointAt(CentreOf(*form_->Label2));
  PointAt(kBackground);
  EXPECT_EQ(form_->events, (std::vector<std::string>{"enter Label1", "leave Label1", "enter Label2",
                                                     "leave Label2"}));
}

TEST_F(WaylandFormWindowTest, ProcessingMessagesRaisesNoNoticeUntilTheIdleStep) {
  desktop_->MovePointer(area_->x + CentreOf(*form_->Label1).x,
                        area_->y + CentreOf(*form_->Label1).y);
  ASSERT_TRUE(ProcessMessagesUntil([&] { return form_->ControlAtPointer() == form_->Label1; }));
  EXPECT_TRUE(form_->events.empty());
  platform::Application->Idle();
  EXPECT_EQ(form_->events, std::vector<std::string>{"enter Label1"});
}

enum class Step { kOnLabel1, kOnLabel2, kOnBackground, kPress, kRelease, kHide, kShow };

struct HeldButtonCase {
  const char* name;
  std::vector<Step> steps;
  std::vector<std::string> events;
};

void PrintTo(const HeldButtonCase& row, std::ostream* out) {
  *out << row.name;
}

class WaylandHeldButtonTest : public WaylandFormWindowTest,
                              public testing::WithParamInterface<HeldButtonCase> {
 protected:
  void TearDown() override {
    if (button_down_)
      Sway("seat seat0 cursor release button1");
    WaylandFormWindowTest::TearDown();
  }

  void Run(Step step) {
    switch (step) {
      case Step::kOnLabel1:
        return PointAt(CentreOf(*form_->Label1));
      case Step::kOnLabel2:
        return PointAt(CentreOf(*form_->Label2));
      case Step::kOnBackground:
        return PointAt(kBackground);
      case Step::kPress:
        Sway("seat seat0 cursor press button1");
        button_down_ = true;
        ASSERT_TRUE(RunLoopUntil([&] { return form_->MouseCaptured(); }, 10s));
        return;
      case Step::kRelease:
        Sway("seat seat0 cursor release button1");
        button_down_ = false;
        ASSERT_TRUE(RunLoopUntil([&] { return !form_->MouseCaptured(); }, 10s))
            << "the release did not end the capture";
        return;
      case Step::kHide:
        form_->Hide();
        EXPECT_FALSE(form_->MouseCaptured()) << "hiding the window did not end the capture";
        return;
      case Step::kShow:
        form_->Show();
        ASSERT_TRUE(PlaceWindow());
        ASSERT_TRUE(FindClientOrigin());
        return;
    }
  }

  bool button_down_ = false;
};

TEST_P(WaylandHeldButtonTest, EntersFollowTheButtonAndWhereItWentDown) {
  for (const Step step : GetParam().steps) {
    Run(step);
    if (HasFatalFailure())
      return;
  }
  EXPECT_EQ(form_->events, GetParam().events);
  EXPECT_EQ(form_->MouseCaptured(), button_down_) << "held while the button is down, only";
}

using enum Step;

const HeldButtonCase kHeldButtonCases[] = {
    {"PressedOnTheBackgroundThenOntoTheLabel", {kOnBackground, kPress, kOnLabel1}, {}},
    {"ReleasedOnTheLabelThenOntoTheOther",
     {kOnBackground, kPress, kOnLabel1, kRelease, kOnLabel2},
     {"leave Label1", "enter Label2"}},
    {"HiddenWhileHeld",
     {kOnBackground, kPress, kHide, kRelease, kShow, kOnLabel1},
     {"enter Label1"}},
    {"PressedOnTheLabelOffAndBack",
     {kOnLabel1, kPress, kOnBackground, kOnLabel1, kRelease},
     {"enter Label1", "leave Label1", "enter Label1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, WaylandHeldButtonTest, testing::ValuesIn(kHeldButtonCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(WaylandFormWindowTest, ARepaintOfTheSameFrameSendsNoBuffer) {
  const int paints = form_->PaintCount();
  form_->Repaint();
  const int sent = Presenter().FramesSent();
  form_->Repaint();
  form_->Repaint();
  EXPECT_EQ(form_->PaintCount(), paints + 3) << "each repaint counts as a paint";
  EXPECT_EQ(Presenter().FramesSent(), sent);
  form_->Label1->SetCaption("Changed");
  form_->Repaint();
  EXPECT_EQ(Presenter().FramesSent(), sent + 1) << "a changed caption is a new frame";
}

// Rows of the last frame sent, in device pixels, that hold ink inside a
// logical rectangle: the text's height.
int InkRows(const platform::ShmBuffer& frame, const TRect& logical, double scale) {
  const auto device = [scale](int v) { return static_cast<int>(v * scale); };
  int rows = 0;
  for (int y = device(logical.top); y < device(logical.bottom); ++y) {
    bool inked = false;
    for (int x = device(logical.left); x < device(logical.right) && !inked; ++x) {
      const std::uint32_t pixel = frame.Pixels()[y * (frame.Stride() / 4) + x] & 0xFFFFFFu;
      inked = pixel != kFace;
    }
    rows += inked ? 1 : 0;
  }
  return rows;
}

TEST_F(WaylandFormWindowTest, AScaledOutputGetsFramesAtItsScaleInTheSameLogicalLayout) {
  ASSERT_EQ(Presenter().Scale(), 1.0);
  ASSERT_NE(Presenter().LastFrame(), nullptr);
  const int ink_at_one = InkRows(*Presenter().LastFrame(), kLabel1Bounds, 1);
  ASSERT_GT(ink_at_one, 4);
  const int sent = Presenter().FramesSent();

  Sway("output * scale 2");
  ASSERT_TRUE(RunLoopUntil(
      [&] { return Presenter().Scale() == 2.0 && Presenter().FramesSent() > sent; }, 20s))
      << "the form stayed at scale " << Presenter().Scale();
  const platform::ShmBuffer& frame = *Presenter().LastFrame();
  EXPECT_EQ(frame.Width(), 2 * kClientWidth);
  EXPECT_EQ(frame.Height(), 2 * kClientHeight);
  const int ink_at_two = InkRows(frame, kLabel1Bounds, 2);
  // Hinting at the larger size may round the ink a row or two either way.
  EXPECT_GE(ink_at_two, 2 * ink_at_one - 2);
  EXPECT_LE(ink_at_two, 2 * ink_at_one + 2);
  EXPECT_EQ(form_->ClientWidth(), kClientWidth);
  EXPECT_EQ(form_->ClientHeight(), kClientHeight);
  EXPECT_EQ(form_->Label1->BoundsRect(), kLabel1Bounds);
  EXPECT_EQ(form_->Label2->BoundsRect(), kLabel2Bounds);
}

}  // namespace

// What the screen's device context draws on: a subsurface over the window,
// in the window's own coordinates, which the window's repaint empties unless
// a draw follows before the loop goes on.
class WaylandScreenDrawingTest : public WaylandFormWindowTest {
 protected:
  void SetUp() override {
    WaylandFormWindowTest::SetUp();
    if (IsSkipped() || HasFatalFailure())
      return;
    ASSERT_EQ(platform::GdiplusStartup(&token_, &input_, nullptr), platform::Ok);
    dc_ = platform::GetDC(nullptr);
    ASSERT_NE(dc_, nullptr);
    ASSERT_EQ(platform::GdipCreateFromHDC(dc_, &graphics_), platform::Ok);
    ASSERT_EQ(platform::GdipCreatePen1(0xFFFF0000, 1, platform::UnitWorld, &pen_), platform::Ok);
  }
  void TearDown() override {
    if (pen_ != nullptr)
      platform::GdipDeletePen(pen_);
    if (graphics_ != nullptr)
      platform::GdipDeleteGraphics(graphics_);
    if (dc_ != nullptr)
      platform::ReleaseDC(nullptr, dc_);
    if (token_ != 0)
      platform::GdiplusShutdown(token_);
    WaylandFormWindowTest::TearDown();
  }

  // The outline of client (kLeft, kTop) .. (kLeft + kSize, kTop + kSize).
  void Draw() {
    ASSERT_EQ(platform::GdipDrawRectangle(graphics_, pen_, kLeft, kTop, kSize, kSize),
              platform::Ok);
  }
  // How many of the outline's pixels the screen shows red.
  int RedShown() {
    const testsupport::Image image =
        desktop_->Capture(area_->x + kLeft - 1, area_->y + kTop - 1, kSize + 3, kSize + 3);
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(),
                                          [](auto p) { return (p & 0xFFFFFFu) == 0xFF0000u; }));
  }
  bool LoopUntilRedShown(const std::function<bool(int)>& seen) {
    return RunLoopUntil([&] { return seen(RedShown()); }, 10s);
  }

  platform::PulseSubsurface& Pulse() {
    return dynamic_cast<platform::PulseSubsurface&>(*platform::ShareDC(dc_)->surface);
  }

  static constexpr int kLeft = 150;
  static constexpr int kTop = 8;
  static constexpr int kSize = 20;
  platform::ULONG_PTR token_ = 0;
  platform::GdiplusStartupInput input_;
  platform::HDC dc_ = nullptr;
  platform::GpGraphics* graphics_ = nullptr;
  platform::GpPen* pen_ = nullptr;
};

TEST_F(WaylandScreenDrawingTest, AnOutlineShowsOverTheWindowUntilItRepaints) {
  Draw();
  ASSERT_TRUE(LoopUntilRedShown([](int red) { return red >= 4 * kSize; }))
      << "the outline never showed";
  form_->Repaint();
  EXPECT_TRUE(LoopUntilRedShown([](int red) { return red == 0; }))
      << "the repaint left the outline on screen";
}

TEST_F(WaylandScreenDrawingTest, ADrawAfterARepaintInTheSameTurnStays) {
  Draw();
  ASSERT_TRUE(LoopUntilRedShown([](int red) { return red >= 4 * kSize; }));
  form_->Repaint();
  Draw();
  platform::Application->ProcessMessages();
  // Once the compositor has taken every request sent, what it shows is
  // what came last.
  platform::Wayland().Roundtrip();
  EXPECT_GE(RedShown(), 4 * kSize) << "the draw that followed the repaint was emptied";
}

namespace {

// A square outline in a shade of its own, in client coordinates.
struct Outline {
  const char* name;
  int left;
  int top;
  int size;
  std::uint32_t rgb;
};

// The frames of a pulse-like cycle: growing outlines round one point, each
// in its own opaque shade.
const Outline kCycle[] = {
    {"SmallRed", 166, 32, 8, 0xFF0000},   {"Green", 163, 29, 14, 0x00FF00},
    {"Blue", 160, 26, 20, 0x0000FF},      {"Magenta", 157, 23, 26, 0xFF00FF},
    {"LargeCyan", 154, 20, 32, 0x00FFFF},
};

}  // namespace

// Frames shown before come back on planes of their own: no buffer goes to
// the compositor, and the screen shows the frame and nothing of the one it
// replaces.
class WaylandPulsePlaneTest : public WaylandScreenDrawingTest {
 protected:
  void DrawOutline(const Outline& outline) {
    platform::GpPen* pen = nullptr;
    ASSERT_EQ(platform::GdipCreatePen1(0xFF000000u | outline.rgb, 1, platform::UnitWorld, &pen),
              platform::Ok);
    EXPECT_EQ(platform::GdipDrawRectangle(graphics_, pen, outline.left, outline.top, outline.size,
                                          outline.size),
              platform::Ok);
    platform::GdipDeletePen(pen);
  }
  // The window's repaint wipes what was drawn; the outline follows in the
  // same turn, as a pulse's tick does it.
  void RepaintThenDraw(const Outline& outline) {
    form_->Repaint();
    DrawOutline(outline);
  }
  // How many pixels of the client area, and as far again round it, show
  // `rgb`.
  int PixelsShown(std::uint32_t rgb) {
    const testsupport::Image image =
        desktop_->Capture(area_->x - kClientWidth / 2, area_->y - kClientHeight / 2,
                          2 * kClientWidth, 2 * kClientHeight);
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(),
                                          [rgb](auto p) { return (p & 0xFFFFFFu) == rgb; }));
  }
  // How many pixels in and just round the outline's own box show its shade.
  int PixelsShownInPlace(const Outline& outline) {
    const testsupport::Image image =
        desktop_->Capture(area_->x + outline.left - 1, area_->y + outline.top - 1, outline.size + 3,
                          outline.size + 3);
    return static_cast<int>(std::count_if(image.pixels.begin(), image.pixels.end(),
                                          [&](auto p) { return (p & 0xFFFFFFu) == outline.rgb; }));
  }
  // Whether the screen shows the outline whole in its place and nowhere else.
  bool ShowsWholeInPlace(const Outline& outline) {
    return PixelsShownInPlace(outline) == 4 * outline.size &&
           PixelsShown(outline.rgb) == 4 * outline.size;
  }
  // Runs the loop until the screen shows `shown` whole in its place and
  // none of `gone`'s shades.
  bool LoopUntilOnly(const std::optional<Outline>& shown, const std::vector<Outline>& gone) {
    return RunLoopUntil(
        [&] {
          if (shown && !ShowsWholeInPlace(*shown))
            return false;
          return std::all_of(gone.begin(), gone.end(),
                             [&](const Outline& other) { return PixelsShown(other.rgb) == 0; });
        },
        10s);
  }
  int PixelsShownOf(const std::vector<Outline>& outlines) {
    int pixels = 0;
    for (const Outline& outline : outlines)
      pixels += PixelsShown(outline.rgb);
    return pixels;
  }
  static std::vector<Outline> AllBut(const Outline& kept) {
    std::vector<Outline> others;
    for (const Outline& outline : kCycle) {
      if (outline.rgb != kept.rgb)
        others.push_back(outline);
    }
    return others;
  }
};

TEST_F(WaylandPulsePlaneTest, AFrameShownBeforeComesBackWithNoBufferWhereItWas) {
  const Outline& first = kCycle[0];
  const Outline& second = kCycle[3];
  RepaintThenDraw(first);
  ASSERT_TRUE(LoopUntilOnly(first, {second})) << "the first outline never showed";
  RepaintThenDraw(second);
  ASSERT_TRUE(LoopUntilOnly(second, {first}))
      << "the second outline never showed alone: the first showed " << PixelsShown(first.rgb)
      << " pixels, the second " << PixelsShown(second.rgb);
  const std::size_t attached = Pulse().BuffersAttached();

  RepaintThenDraw(first);
  EXPECT_TRUE(LoopUntilOnly(first, {second}))
      << "the first outline came back showing " << PixelsShownInPlace(first)
      << " pixels in its place, " << PixelsShown(first.rgb) << " in all, and the one it replaced "
      << PixelsShown(second.rgb);
  EXPECT_EQ(Pulse().BuffersAttached(), attached) << "a frame shown before sent a buffer again";
  EXPECT_EQ(Pulse().PlaneCount(), 2u);
}

TEST_F(WaylandPulsePlaneTest, ARepaintLeavesNothingOfAFrameThatCameBack) {
  const Outline& outline = kCycle[2];
  RepaintThenDraw(outline);
  ASSERT_TRUE(LoopUntilOnly(outline, {}));
  form_->Repaint();
  ASSERT_TRUE(LoopUntilOnly(std::nullopt, {outline})) << "the repaint left the outline";
  const std::size_t attached = Pulse().BuffersAttached();

  RepaintThenDraw(outline);
  ASSERT_TRUE(LoopUntilOnly(outline, {})) << "the outline did not come back";
  form_->Repaint();
  EXPECT_TRUE(LoopUntilOnly(std::nullopt, {outline}))
      << "the repaint left " << PixelsShown(outline.rgb) << " pixels of the outline";
  EXPECT_EQ(Pulse().BuffersAttached(), attached) << "showing and hiding it again sent a buffer";
}

// The fade's last outline is fully transparent: it is no frame of its own,
// and the repaint before it still wipes the one shown.
TEST_F(WaylandPulsePlaneTest, AFullyTransparentDrawMakesNoPlaneAndLeavesTheRepaintToWipe) {
  const Outline& shown = kCycle[1];
  RepaintThenDraw(shown);
  ASSERT_TRUE(LoopUntilOnly(shown, {}));
  const std::size_t attached = Pulse().BuffersAttached();
  const std::size_t planes = Pulse().PlaneCount();

  form_->Repaint();
  platform::GpPen* clear = nullptr;
  ASSERT_EQ(platform::GdipCreatePen1(0x00FF0000u, 1, platform::UnitWorld, &clear), platform::Ok);
  EXPECT_EQ(platform::GdipDrawRectangle(graphics_, clear, 140, 10, 40, 40), platform::Ok);
  platform::GdipDeletePen(clear);
  EXPECT_TRUE(LoopUntilOnly(std::nullopt, {shown})) << "the outline before it stayed";
  EXPECT_EQ(Pulse().BuffersAttached(), attached) << "a transparent outline sent a buffer";
  EXPECT_EQ(Pulse().PlaneCount(), planes) << "a transparent outline got a plane";
}

// A cycle drawn twice, each step replacing the last as a pulse's ticks do:
// every step shows exactly its own outline both times, and the second cycle
// sends no buffer.
TEST_F(WaylandPulsePlaneTest, ACycleDrawnAgainShowsEachStepAloneAndSendsNoBuffer) {
  std::size_t attached_after_first = 0;
  for (int cycle = 0; cycle < 2; ++cycle) {
    for (const Outline& step : kCycle) {
      SCOPED_TRACE(std::string("cycle ") + std::to_string(cycle + 1) + ", step " + step.name);
      RepaintThenDraw(step);
      EXPECT_TRUE(LoopUntilOnly(step, AllBut(step)))
          << "its outline showed " << PixelsShownInPlace(step) << " of " << 4 * step.size
          << " pixels in its place, " << PixelsShown(step.rgb) << " in all; the others' shades "
          << PixelsShownOf(AllBut(step));
    }
    form_->Repaint();
    EXPECT_TRUE(LoopUntilOnly(std::nullopt, {std::begin(kCycle), std::end(kCycle)}))
        << "the repaint at the cycle's end left an outline";
    if (cycle == 0)
      attached_after_first = Pulse().BuffersAttached();
  }
  EXPECT_EQ(Pulse().BuffersAttached(), attached_after_first)
      << "the second cycle sent buffers again";
  EXPECT_EQ(Pulse().PlaneCount(), std::size(kCycle));
}

}  // namespace uitest
