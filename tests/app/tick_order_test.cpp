// The program's own form and handlers, run in-process on a private X server
// with a window manager: a tick's repaint wipes the last outline before the
// tick draws its own. Nothing is awaited for that: the repaint's requests go
// out on the program's one connection ahead of the outline's, and the server
// carries out one connection's requests in order.

// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/application.h"
#include "platform/x11/x_connection.h"
#include "tests/app/form_in_process.h"
#include "tests/app/pulse_observer.h"

namespace {

using e2e::Seen;

constexpr e2e::Point kLabel1{112, 32};

class TickOrderTest : public testing::Test {
 protected:
  void SetUp() override {
    observer_ = form_.Observe(kLabel1);
    observer_->TakeReference();
  }

  // What the screen shows around Label1 once the server has carried out
  // everything the program has sent.
  Seen SeenNow(std::string* mismatch) {
    XSync(platform::XDisplay(), False);
    return observer_->Look(mismatch);
  }

  e2e::FormInProcess form_{{.dpi = 96, .window_manager = true}};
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
  EXPECT_TRUE(
      testsupport::WaitUntil([&] { return observer_->Look() == Seen::kNothing; }, e2e::kShowBound))
      << "the wipe reached the server";
}

}  // namespace
