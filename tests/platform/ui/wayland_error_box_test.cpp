// The error box as a native Wayland toplevel on a headless sway without
// Xwayland: shown modally from the program's loop over an owner form window,
// found in sway's tree, pictured against its pure layout, and dismissed each
// way a user can.

#include <gtest/gtest.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include "platform/core/event_loop.h"
#include "platform/core/loop_deadline.h"
#include "platform/core/platform_timer.h"
#include "platform/core/window_system.h"
#include "platform/ui/canvas.h"
#include "platform/ui/error_box.h"
#include "platform/ui/error_box_layout.h"
#include "platform/ui/wayland/freetype_font.h"
#include "platform/ui/wayland/wayland_error_box_window.h"
#include "platform/ui/wayland/wayland_form_window.h"
#include "platform/wayland/wayland_connection.h"
#include "tests/platform/ui/native_sway.h"
#include "tests/support/child_process.h"
#include "tests/support/wayland/sway_tree.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

namespace platform {
namespace {

using namespace std::chrono_literals;
using testsupport::Image;
using testsupport::SwayView;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr char kCaption[] = "Pulse failure";
constexpr char kMessage[] =
    "The outline could not be drawn because the screen refused the drawing surface it asked "
    "for.\nClose another program and try again.";
constexpr char kOwnerTitle[] = "Form1";
constexpr TPoint kOwnerAt = {20, 20};
constexpr TPoint kBoxAt = {300, 250};
// How far right of or below the requested place a view's content may lie, leaving room for the
// border and title bar the compositor draws.
constexpr int kFrameSlack = 40;
constexpr std::uint32_t kBoxFace = 0xF0F0F0;
constexpr std::uint32_t kButtonFace = 0xE1E1E1;
constexpr std::uint32_t kButtonSunken = 0xCCE4F7;
constexpr std::uint32_t kButtonBorder = 0x0078D7;
constexpr std::uint32_t kOwnerColor = 0x3366AA;

// The expected layout is measured with this font, so it has to match the one the box draws with;
// another name or height would shift the wrapping and every position checked.
TFont BoxFont() {
  TFont font;
  font.SetName("Tahoma");
  font.SetHeight(-11);
  return font;
}

ErrorBoxLayout ExpectedLayout() {
  // The measuring function handed to the layout refers to this local font, which lives until the
  // layout has been computed.
  const FreeTypeFont font(BoxFont());
  return LayOutErrorBox(
      kMessage, {[&font](const std::string& text) { return font.TextWidth(text); }, font.Ascent(),
                 font.Descent()});
}

// The owner: counts the presses that reach it.
class OwnerClient : public FormWindowClient {
 public:
  void WindowBoundsChanged(const TRect&) override {}
  void ClientOriginChanged(TPoint) override {}
  void ClientResized() override {}
  void CloseRequested() override {}
  void PaintClient(TCanvas& canvas) override {
    // Larger than the whole 800 by 600 screen, so the fill covers the client area whatever size
    // the compositor gives it.
    canvas.FillRect(TRect::FromSize(0, 0, 2000, 2000), kOwnerColor);
  }
  // The only event the owner records. The test clicks on the owner while the box is up and expects
  // this count to stay at zero.
  void PointerPressed(PointerButton, TPoint) override { ++presses; }
  void PointerReleased(PointerButton) override {}
  void CaptureBegan(TPoint) override {}
  void CaptureEnded() override {}
  void PointerMoved(TPoint) override {}

  int presses = 0;
};

enum class Dismissal { kClickOk, kKey, kFrameClose };

struct DismissCase {
  const char* name;
  Dismissal way;
  // Read only for Dismissal::kKey; the other ways leave it at 0, which also means "no key" to the
  // code that feeds keys.
  xkb_keysym_t key = 0;
};

void PrintTo(const DismissCase& row, std::ostream* out) {
  *out << row.name;
}

const DismissCase kDismissals[] = {
    {"ClickOnOk", Dismissal::kClickOk},
    {"Return", Dismissal::kKey, XKB_KEY_Return},
    {"KeypadEnter", Dismissal::kKey, XKB_KEY_KP_Enter},
    {"Space", Dismissal::kKey, XKB_KEY_space},
    {"Escape", Dismissal::kKey, XKB_KEY_Escape},
    {"FrameClose", Dismissal::kFrameClose},
};

class WaylandErrorBoxTest : public testing::TestWithParam<DismissCase> {
 protected:
  void SetUp() override {
    // After a skip the members stay null, and TearDown's resets do nothing to them.
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kSway))
      GTEST_SKIP() << "sway desktop: " << *missing << " is not installed";
    sway_ = std::make_unique<uitest::NativeSway>(kScreenWidth, kScreenHeight);
    desktop_ = &sway_->Desktop();
  }

  void TearDown() override {
    // The owner window goes while its compositor still runs.
    owner_.reset();
    sway_.reset();
  }

  std::string Tree() { return sway_->Tree(); }

  // The view titled `title`, once it has content.
  std::optional<SwayView> FindView(const std::string& title) {
    const auto views = testsupport::SwayViews(Tree());
    const auto view = std::find_if(views.begin(), views.end(),
                                   [&](const SwayView& each) { return each.title == title; });
    // A view can be listed before it has any content; a width of 0 counts as not found, so callers
    // keep polling.
    if (view == views.end() || view->window_rect.width == 0)
      return std::nullopt;
    return *view;
  }

  // Once its frame has been moved to `at`: its content lies there, or just
  // inside the frame the compositor draws round it.
  std::optional<SwayView> WaitForView(const std::string& title, TPoint at) {
    std::optional<SwayView> view;
    const bool there = testsupport::WaitUntil(
        [&] {
          // Kept outside the lambda so that after a timeout the failure message can tell where the
          // view was last seen.
          view = FindView(title);
          // For the box asked to go to (300, 250), content from x 300 to 340 and y 250 to 290 is
          // accepted.
          return view && view->content.x >= at.x && view->content.x <= at.x + kFrameSlack &&
                 view->content.y >= at.y && view->content.y <= at.y + kFrameSlack;
        },
        20s, 20ms);
    if (!there)
      ADD_FAILURE() << title << " is not at " << at.x << "," << at.y << " but at "
                    << (view ? std::to_string(view->content.x) + "," +
                                   std::to_string(view->content.y)
                             : std::string("nowhere"));
    return there ? view : std::nullopt;
  }

  void Sway(const std::string& command) { desktop_->RunCommand(command); }

  void Click(TPoint at) {
    desktop_->MovePointer(at.x, at.y);
    Sway("seat seat0 cursor press button1");
    Sway("seat seat0 cursor release button1");
  }

  void ShowOwner() {
    // An outer rectangle of 210 by 99: from -4 to 206 across and from -23 to 76 down.
    owner_ = CreateWaylandFormWindow(owner_client_, {-4, -23, 206, 76});
    owner_->SetTitle(kOwnerTitle);
    owner_->Show();
    // Wayland requests gather in a client-side buffer. The loop is not running yet, so they are
    // sent off here.
    Wayland().Flush();
  }

  // Runs the loop until `done`, waking now and then to look; `each_wake`
  // runs on every wake, inside the box's modal loop too.
  bool RunLoopUntil(const std::function<bool()>& done, const std::function<void()>& each_wake,
                    std::chrono::seconds limit) {
    EventLoop& loop = EventLoop::Instance();
    // Besides calling `each_wake`, the repeated wake-up bounds how long WaitForMessage sleeps, so
    // `done` and the time limit are looked at regularly.
    const LoopDeadline waker = loop.Every(5ms, each_wake);
    const auto end = std::chrono::steady_clock::now() + limit;
    // The limit is checked only between dispatches. While the box is open, the dispatch that
    // opened it has not returned, so only `each_wake` can act then.
    while (!done() && std::chrono::steady_clock::now() < end) {
      if (!loop.DispatchOne())
        loop.WaitForMessage();
    }
    return done();
  }

  // Members are destroyed in reverse order: the owner window before the client it reports to, and
  // the compositor last.
  std::unique_ptr<uitest::NativeSway> sway_;
  testsupport::WaylandDesktop* desktop_ = nullptr;
  OwnerClient owner_client_;
  std::unique_ptr<FormWindow> owner_;
};

// The picture of the box's content against the layout: the icon's runs,
// ink in each text row and none above or below the text, the button's
// border and face, the box's face around them.
void ExpectLayout(const Image& box, const ErrorBoxLayout& layout, std::uint32_t button_face) {
  // Layout coordinates start at the box's corner, while the picture is addressed by screen
  // position, so its own origin is added.
  const auto at = [&](int x, int y) { return box.At(box.x + x, box.y + y); };
  for (const ColorRun& run : ErrorIconRuns({layout.icon.left, layout.icon.top})) {
    SCOPED_TRACE(testing::Message() << "icon run at " << run.rect.left << "," << run.rect.top);
    // The first and last pixel of each run are checked; `right` is exclusive, hence the - 1.
    EXPECT_EQ(at(run.rect.left, run.rect.top), run.rgb);
    EXPECT_EQ(at(run.rect.right - 1, run.rect.top), run.rgb);
  }
  const auto row_has_ink = [&](int y) {
    for (int x = layout.text.left; x < layout.text.right; ++x) {
      // Any colour but the face counts as ink, so smoothed glyph edges count too and no exact text
      // colour is needed.
      if (at(x, y) != kBoxFace)
        return true;
    }
    return false;
  };
  for (std::size_t line = 0; line < layout.lines.size(); ++line) {
    SCOPED_TRACE(testing::Message() << "text line " << line << ": " << layout.lines[line]);
    const int top = layout.text.top + static_cast<int>(line) * layout.line_height;
    bool inked = false;
    for (int y = top; y < top + layout.line_height; ++y)
      inked = inked || row_has_ink(y);
    EXPECT_TRUE(inked);
  }
  // The rows just outside the text must be blank. `bottom` is exclusive, so it is itself the first
  // row below; text drawn a little too high or low shows up here.
  EXPECT_FALSE(row_has_ink(layout.text.top - 1));
  EXPECT_FALSE(row_has_ink(layout.text.bottom));
  const TRect& button = layout.button;
  for (const auto& [x, y] : {std::pair{button.left, button.top},
                             {button.right - 1, button.top},
                             {button.left, button.bottom - 1},
                             {button.right - 1, button.bottom - 1}}) {
    SCOPED_TRACE(testing::Message() << "button corner " << x << "," << y);
    EXPECT_EQ(at(x, y), kButtonBorder);
  }
  // Three pixels in from two opposite corners, clear of the border. With exclusive edges, right -
  // 1 - 3 gives right - 4.
  EXPECT_EQ(at(button.left + 3, button.top + 3), button_face);
  EXPECT_EQ(at(button.right - 4, button.bottom - 4), button_face);
  EXPECT_EQ(at(button.left - 1, button.top - 1), kBoxFace);
  EXPECT_EQ(at(button.right, button.bottom), kBoxFace);
}

// ShowErrorBox blocks the thread that runs the loop until the box is dismissed, so a second thread
// plays the user: it moves windows, takes pictures and clicks through sway. The two threads share
// only atomics for their signals, and input handlers are called on the loop's thread alone.
TEST_P(WaylandErrorBoxTest, ShowsModallyOverItsOwnerUntilDismissed) {
  const ErrorBoxLayout layout = ExpectedLayout();
  // The message holds one line break, so it makes two lines without wrapping; a third proves that
  // wrapping took place.
  ASSERT_GE(layout.lines.size(), 3u) << "the message should wrap";
  ShowOwner();
  ASSERT_TRUE(RunLoopUntil([&] { return FindView(kOwnerTitle).has_value(); }, [] {}, 20s))
      << "the owner never showed";

  std::atomic<bool> returned = false;
  std::atomic<int> ticks = 0;
  std::atomic<xkb_keysym_t> key_to_feed = 0;
  std::atomic<bool> give_up = false;
  PlatformTimer timer(10ms, [&] { ++ticks; });
  // Deferred so that the box opens from inside the running loop. `returned` is set only once
  // ShowErrorBox has come back, which makes it the sign of a dismissal.
  DeferredCall show = EventLoop::Instance().Defer([&] {
    ShowErrorBox(kCaption, kMessage, owner_->Id());
    returned = true;
  });
  // Keys go to the box's input handler as the seat would hand them on:
  // headless sway has no keyboard to type on.
  const auto feed_keys = [&] {
    // Null before the box is up and after it has gone. A key that is waiting then stays in
    // `key_to_feed` for a later wake.
    SurfaceInputHandler* input = WaylandErrorBoxWindow::ShownInput();
    if (input == nullptr)
      return;
    // Taking the key and writing 0 in one step feeds it once, and the 0 tells the driver that it
    // has been taken.
    if (const xkb_keysym_t key = key_to_feed.exchange(0))
      input->KeyPressed(key);
    if (give_up)
      input->KeyPressed(XKB_KEY_Escape);
  };

  std::thread driver([&] {
    // Every early exit of the driver goes through this. Without it an open box would keep the main
    // thread in its modal loop, where the time limit is not looked at.
    const auto ended = [&] { give_up = true; };
    if (!testsupport::WaitUntil([&] { return FindView(kCaption).has_value(); }, 20s, 20ms)) {
      ADD_FAILURE() << "the box never showed";
      return ended();
    }
    EXPECT_EQ(FindView(kCaption)->app_id, "hoverpulse");
    Sway(std::string("[title=\"") + kOwnerTitle + "\"] move absolute position " +
         std::to_string(kOwnerAt.x) + " " + std::to_string(kOwnerAt.y));
    Sway(std::string("[title=\"") + kCaption + "\"] move absolute position " +
         std::to_string(kBoxAt.x) + " " + std::to_string(kBoxAt.y));
    const auto shown = WaitForView(kCaption, kBoxAt);
    const auto owner = WaitForView(kOwnerTitle, kOwnerAt);
    if (!owner || !shown) {
      ADD_FAILURE() << "the windows did not move";
      return ended();
    }
    EXPECT_EQ(shown->content.width, layout.width);
    EXPECT_EQ(shown->content.height, layout.height);
    // Parks the pointer in the screen's last corner, away from the button, before the picture is
    // taken.
    desktop_->MovePointer(kScreenWidth - 1, kScreenHeight - 1);
    const TPoint box_at = {shown->content.x, shown->content.y};
    // sway answers with the new place before it shows the box there.
    Image picture;
    // Polls until two opposite corners, one pixel in, show the face colour. The last capture stays
    // in `picture` and is the one compared with the layout.
    EXPECT_TRUE(testsupport::WaitUntil(
        [&] {
          picture = desktop_->Capture(box_at.x, box_at.y, layout.width, layout.height);
          return picture.At(box_at.x + 1, box_at.y + 1) == kBoxFace &&
                 picture.At(box_at.x + layout.width - 2, box_at.y + layout.height - 2) == kBoxFace;
        },
        10s))
        << "the box never showed at " << box_at.x << "," << box_at.y;
    ExpectLayout(picture, layout, kButtonFace);

    // Counted from here, with the box already on screen, so ticks from before it opened prove
    // nothing.
    const int seen_ticks = ticks;
    EXPECT_TRUE(testsupport::WaitUntil([&] { return ticks >= seen_ticks + 3; }, 10s))
        << "the timer stopped while the box showed";
    // Lands at most at (110, 90) on the screen, well clear of the box, whose content starts no
    // nearer than (300, 250).
    Click({owner->content.x + 50, owner->content.y + 30});

    const TPoint ok = {box_at.x + layout.button.left + 3, box_at.y + layout.button.top + 3};
    switch (GetParam().way) {
      case Dismissal::kClickOk: {
        desktop_->MovePointer(ok.x, ok.y);
        Sway("seat seat0 cursor press button1");
        const TRect pressed = layout.button;
        EXPECT_TRUE(testsupport::WaitUntil(
            [&] {
              // A single pixel near the button's right end, while the pointer rests near its left
              // end.
              const Image button =
                  desktop_->Capture(box_at.x + pressed.right - 6, box_at.y + pressed.top + 2, 1, 1);
              return button.pixels[0] == kButtonSunken;
            },
            10s))
            << "the button never showed pressed";
        // The button acts on release, so the box must still be open while the press is held.
        EXPECT_FALSE(returned) << "a press alone dismissed the box";
        Sway("seat seat0 cursor release button1");
        break;
      }
      case Dismissal::kKey:
        key_to_feed = XKB_KEY_a;
        // Waits until the loop has taken the harmless key. Otherwise the real key could overwrite
        // it unseen, and the check below would begin before anything was pressed.
        testsupport::WaitUntil([&] { return key_to_feed == 0; }, 10s);
        // This wait is meant to run out: 200 ms without a return shows that the key was ignored.
        EXPECT_FALSE(testsupport::WaitUntil([&] { return returned.load(); }, 200ms))
            << "a key that is not a dismissal dismissed the box";
        key_to_feed = GetParam().key;
        break;
      case Dismissal::kFrameClose:
        // sway asks the toplevel to close, as a click on a frame's close button would.
        Sway(std::string("[title=\"") + kCaption + "\"] kill");
        break;
    }
    if (!testsupport::WaitUntil([&] { return returned.load(); }, 20s)) {
      ADD_FAILURE() << "the box was not dismissed";
      return ended();
    }
    EXPECT_TRUE(testsupport::WaitUntil([&] { return !FindView(kCaption); }, 10s))
        << "the box's toplevel stayed";
  });
  const bool ran = RunLoopUntil([&] { return returned.load(); }, feed_keys, 120s);
  // If the box has returned, the next run ends at once. If not, each wake now sends Escape to
  // whatever box is shown, for up to 30 seconds more.
  give_up = true;
  const bool ended = RunLoopUntil([&] { return returned.load(); }, feed_keys, 30s);
  // Joined before any assertion can leave the test: the driver refers to locals here, and
  // destroying a thread that is still joinable ends the program.
  driver.join();
  EXPECT_TRUE(ran);
  ASSERT_TRUE(ended);
  EXPECT_EQ(WaylandErrorBoxWindow::ShownInput(), nullptr);
  // Read after the join and once the loop has stopped, so a press let through during the modal
  // loop has been counted.
  EXPECT_EQ(owner_client_.presses, 0) << "a click on the owner reached it under the box";
  EXPECT_GT(ticks, 0);
}

INSTANTIATE_TEST_SUITE_P(Dismissals, WaylandErrorBoxTest, testing::ValuesIn(kDismissals),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
