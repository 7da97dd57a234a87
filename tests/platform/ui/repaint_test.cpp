// A repaint on a composited screen sends the window's pixels only when the
// window may show something else than they are: nothing else draws on a
// window's pixels there, and a copy of the same pixels would only make the
// compositing manager redraw them. Without one (the rest of these tests),
// every repaint copies, since drawing on the screen lands on the window.
//
// Drawing on the window from another connection shows whether a repaint
// copied: a copy covers it with what the form paints.

// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/composition_state.h"
#include "platform/drawing/x11/screen_overlay.h"
#include "platform/x11/x_connection.h"

namespace uitest {
namespace {

using platform::CompositionState;

class RepaintTest : public UiTest {
 protected:
  using UiTest::UiTest;
  void TearDown() override { CompositionState::Set(false); }

  // Paints the window's client area black from the test's own connection.
  void Blacken(const TTestForm& form) {
    Display* test = session_.Connection();
    testsupport::PaintBlack(test, form.WindowId(), 600, 600);
    XSync(test, False);
  }

  // Black pixels left on the client area, once the server has done what
  // the program sent.
  int BlackLeft(const TTestForm& form) {
    XSync(platform::XDisplay(), False);
    const auto client = ClientOnScreen(form);
    const auto image = session_.Capture(client.x, client.y, client.width, client.height);
    int black = 0;
    for (int y = client.y; y < client.y + client.height; ++y) {
      for (int x = client.x; x < client.x + client.width; ++x)
        black += image.At(x, y) == 0x000000u ? 1 : 0;
    }
    return black;
  }

  // Requests that one Repaint sends.
  static unsigned long RequestsOfRepaint(TTestForm& form) {
    Display* display = platform::XDisplay();
    const unsigned long before = NextRequest(display);
    form.Repaint();
    return NextRequest(display) - before;
  }
};

TEST_F(RepaintTest, OnACompositedScreenARepaintThatChangesNothingSendsNothing) {
  TTestForm* form = ShowTestForm();
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  CompositionState::Set(true);
  EXPECT_GT(RequestsOfRepaint(*form), 0u) << "the first since the screen became composited";
  EXPECT_EQ(RequestsOfRepaint(*form), 0u);
  EXPECT_EQ(RequestsOfRepaint(*form), 0u);
  const int paints = form->PaintCount();
  form->Repaint();
  EXPECT_EQ(form->PaintCount(), paints + 1) << "it still counts as a paint";

  CompositionState::Set(false);
  EXPECT_GT(RequestsOfRepaint(*form), 0u) << "without a compositing manager";
  EXPECT_GT(RequestsOfRepaint(*form), 0u) << "every repaint copies";
}

struct CopyCase {
  std::string name;
  bool composited_before;
  // Done after the window has shown its frame and been drawn over.
  std::function<void(TTestForm&)> change;
  // Whether the copy comes from the events the change brings, not from the
  // repaint that follows it at once.
  bool through_events;
};

// Each case: the window was drawn over, then something made its pixels or
// its content differ from the last frame it was sent; the copy must cover
// the drawing. Had any of them been taken for "nothing changed", black
// would stay.
TEST_F(RepaintTest, OnACompositedScreenARepaintCopiesWhenTheWindowMayShowSomethingElse) {
  const std::vector<CopyCase> cases = {
      {.name = "the screen has just become composited",
       .composited_before = false,
       .change = [](TTestForm&) { CompositionState::Set(true); },
       .through_events = false},
      {.name = "the screen has just stopped compositing",
       .composited_before = true,
       .change = [](TTestForm&) { CompositionState::Set(false); },
       .through_events = false},
      {.name = "a label's caption changed",
       .composited_before = true,
       .change = [](TTestForm& f) { f.Label1->SetCaption("Changed"); },
       .through_events = false},
      {.name = "a label moved",
       .composited_before = true,
       .change = [](TTestForm& f) { f.Label2->SetLeft(f.Label2->Left() + 3); },
       .through_events = false},
      {.name = "the window grew",
       .composited_before = true,
       .change = [](TTestForm& f) { f.SetBounds(545, 333, 230, 110); },
       .through_events = false},
      {.name = "the window was exposed",
       .composited_before = true,
       .change =
           [this](TTestForm& f) {
             XClearArea(session_.Connection(), f.WindowId(), 0, 0, 0, 0, True);
             XSync(session_.Connection(), False);
           },
       .through_events = true},
  };
  for (const auto& [name, composited_before, change, through_events] : cases) {
    SCOPED_TRACE(name);
    TTestForm* form = ShowTestForm();
    ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
    CompositionState::Set(composited_before);
    form->Repaint();
    form->Repaint();
    ASSERT_EQ(BlackLeft(*form), 0);
    Blacken(*form);
    ASSERT_GT(BlackLeft(*form), 0);
    change(*form);
    if (through_events) {
      EXPECT_TRUE(RunLoopUntil([&] { return BlackLeft(*form) == 0; }));
    } else {
      form->Repaint();
      EXPECT_EQ(BlackLeft(*form), 0);
    }
    platform::Application->DestroyForms();
    CompositionState::Set(false);
  }
}

class CompositedRepaintTest : public RepaintTest {
 protected:
  CompositedRepaintTest() : RepaintTest({.dpi = 96, .window_manager = true, .compositor = true}) {}
};

// The screen drawing's watch tells the windows: once it has seen the
// compositing manager, an unchanged repaint sends nothing, and when the
// screen drawing goes, nobody can say any more, so repaints copy again.
TEST_F(CompositedRepaintTest, TheScreenDrawingTellsTheWindowsThatTheScreenIsComposited) {
  TTestForm* form = ShowTestForm();
  ASSERT_TRUE(WaitForFrameAt(*form, 545, 333));
  std::shared_ptr<platform::ScreenOverlay> overlay = platform::ScreenOverlay::Shared();
  EXPECT_TRUE(RunLoopUntil([] { return CompositionState::Composited(); }));
  form->Repaint();
  EXPECT_EQ(RequestsOfRepaint(*form), 0u);
  overlay.reset();
  EXPECT_FALSE(CompositionState::Composited());
  EXPECT_GT(RequestsOfRepaint(*form), 0u);
}

}  // namespace
}  // namespace uitest
