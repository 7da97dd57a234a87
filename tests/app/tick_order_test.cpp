// The program's own form and handlers, run in-process on a private X server
// with a window manager: a tick's repaint wipes the last outline before the
// tick draws its own. Nothing is awaited for that: the repaint's requests go
// out on the program's one connection ahead of the outline's, and the server
// carries out one connection's requests in order.

// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/graphics_library.h"
#include "app/unit1.h"
#include "platform/application.h"
#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"
#include "tests/app/pulse_observer.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using e2e::Seen;

constexpr e2e::Point kLabel1{112, 32};

class TickOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    session_.ExportDisplay();
    overlay::StartGraphics();
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    Form1->Show();
    ASSERT_TRUE(RunUntil([] { return Form1->PaintCount() > 0; }));
    ASSERT_TRUE(RunUntil([&] {
      const auto area = ClientArea();
      return area.width == Form1->ClientWidth() && area.height == Form1->ClientHeight() &&
             Form1->Width() == 210 && Form1->Height() == 99;
    }));
    // Whatever the window manager still sends while the frame settles; the
    // window counts as placed once its frame is where the program put it
    // and the program knows where its client area lies. Had it moved later,
    // the outlines would go where the window no longer is.
    RunUntil([] { return false; }, 300ms);
    ASSERT_TRUE(RunUntil([&] { return Placed(); })) << "the window never settled at its place";
    observer_ = std::make_unique<e2e::PulseObserver>(
        session_,
        [this] {
          const auto area = ClientArea();
          return e2e::Point{area.x, area.y};
        },
        e2e::Watch{kLabel1});
    observer_->TakeReference();
  }

  void TearDown() override {
    platform::Application->DestroyForms();
    overlay::StopGraphics();
    platform::CloseXDisplay();
  }

  bool Placed() {
    const auto area = ClientArea();
    const auto extents = testsupport::ReadCardinalProperty(session_.Connection(), Form1->WindowId(),
                                                           "_NET_FRAME_EXTENTS");
    if (extents.size() != 4)
      return false;
    return area.x - extents[0] == 545 && area.y - extents[2] == 333 &&
           Form1->ClientOrigin() == platform::TPoint{area.x, area.y};
  }

  testsupport::ScreenRect ClientArea() {
    return testsupport::ClientAreaOnScreen(session_.Connection(), Form1->WindowId());
  }

  // Runs the program's loop (without its idle step: the pointer plays no
  // part here) until `done` holds or `timeout` passes.
  static bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s) {
    platform::EventLoop& loop = platform::EventLoop::Instance();
    const auto waker = loop.StartTimer(5ms, [] {});
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    bool reached = false;
    while (!(reached = done()) && std::chrono::steady_clock::now() < deadline) {
      if (!loop.DispatchOne())
        loop.WaitForMessage();
    }
    loop.StopTimer(waker);
    return reached;
  }

  // What the screen shows around Label1 once the server has carried out
  // everything the program has sent.
  Seen SeenNow(std::string* mismatch) {
    XSync(platform::XDisplay(), False);
    return observer_->Look(mismatch);
  }

  testsupport::XSession session_{{.dpi = 96, .window_manager = true}};
  std::unique_ptr<e2e::PulseObserver> observer_;
};

// Each capture comes right after a tick's draw: had the repaint been left
// for later (an exposure, a deferred call), the old outline would still show
// beside the new one, or the late wipe would have taken the new one too.
TEST_F(TickOrderTest, EachTicksRepaintWipesTheLastOutlineBeforeItsOwnIsDrawn) {
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE("tick " + std::to_string(step));
    Form1->Timer1Timer(nullptr);
    std::string mismatch;
    EXPECT_EQ(SeenNow(&mismatch), e2e::StepSeen(step)) << mismatch;
  }
  Form1->Timer1Timer(nullptr);
  std::string mismatch;
  EXPECT_EQ(SeenNow(&mismatch), Seen::kNothing)
      << "the sixth tick ends the cycle wiped " << mismatch;
  EXPECT_EQ(Form1->Timer1->Tag(), 0);
}

// The repaint sends its requests and returns without reading anything from
// the server (Xlib learns of a processed request only from what it reads).
// They go out with the handler's next look at its events, as every tick ends:
// another client then sees the wipe while the program's connection does
// nothing more.
TEST_F(TickOrderTest, ARepaintAwaitsNoReplyAndGoesOutWithTheNextLookAtEvents) {
  Display* display = platform::XDisplay();
  Form1->Timer1Timer(nullptr);
  std::string mismatch;
  ASSERT_EQ(SeenNow(&mismatch), Seen::kStep1) << mismatch;

  const unsigned long processed = LastKnownRequestProcessed(display);
  const unsigned long next = NextRequest(display);
  Form1->Repaint();
  EXPECT_GT(NextRequest(display), next) << "the repaint made requests";
  EXPECT_EQ(LastKnownRequestProcessed(display), processed) << "and read no reply";
  platform::Application->ProcessMessages();
  EXPECT_TRUE(testsupport::WaitUntil([&] { return observer_->Look() == Seen::kNothing; }, 5s))
      << "the wipe reached the server";
}

}  // namespace
