#include <gtest/gtest.h>

#include "platform/core/event_loop.h"

#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/exceptions.h"
#include "platform/x11/x_event_source.h"
#include "tests/platform/x11/x_loop_fixture.h"

namespace coretest {
namespace {

// Windows of the program's own connection, and client messages posted to
// them through the server, so that they come back as real events.
class EventLoopTest : public XLoopTest {
 protected:
  EventLoopTest() : display_(platform::XDisplay()) {}
  ~EventLoopTest() override {
    for (::Window window : windows_) {
      platform::RemoveWindowHandler(window);
      XDestroyWindow(display_, window);
    }
  }

  ::Window NewWindow() {
    windows_.push_back(XCreateSimpleWindow(display_, platform::XRoot(), 0, 0, 10, 10, 0, 0, 0));
    return windows_.back();
  }

  // Queued in the program's Xlib queue by the time this returns.
  void Post(::Window window, long value) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = platform::XAtom("_HOVERPULSE_TEST");
    event.xclient.format = 32;
    event.xclient.data.l[0] = value;
    XSendEvent(display_, window, False, NoEventMask, &event);
    XSync(display_, False);
  }

  // Records the value of every message for `window`; `react` runs after.
  void Record(
      ::Window window, std::vector<long>* seen, std::function<void(long)> react = [](long) {}) {
    platform::SetWindowHandler(window, [seen, react](XEvent& event) {
      if (event.type != ClientMessage)
        return;
      seen->push_back(event.xclient.data.l[0]);
      react(event.xclient.data.l[0]);
    });
  }

  Display* display_;
  std::vector<::Window> windows_;
};

TEST_F(EventLoopTest, ProcessPendingDispatchesTheQueueAndWhatArrivesMeanwhile) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  Record(window, &seen, [&](long value) {
    if (value == 2)
      Post(window, 4);
  });
  for (long value : {1, 2, 3})
    Post(window, value);
  Loop().ProcessPending();
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4}));
  EXPECT_FALSE(Loop().DispatchOne());
}

TEST_F(EventLoopTest, ProcessPendingInsideAHandlerRunsNoIdleStep) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  int idle_steps = 0;
  int idle_steps_during_processing = -1;
  Record(window, &seen, [&](long value) {
    if (value != 0)
      return;
    for (long more : {1, 2, 3})
      Post(window, more);
    const int before = idle_steps;
    Loop().ProcessPending();
    idle_steps_during_processing = idle_steps - before;
    Loop().RequestQuit();
  });
  Post(window, 0);
  RunToQuit([&] { ++idle_steps; });
  EXPECT_EQ(seen, (std::vector<long>{0, 1, 2, 3}));
  EXPECT_EQ(idle_steps_during_processing, 0);
  EXPECT_EQ(idle_steps, 0);
}

TEST_F(EventLoopTest, QuitTakenDuringNestedProcessingEndsRunAfterTheOuterHandler) {
  const ::Window window = NewWindow();
  std::vector<std::string> trace;
  platform::SetWindowHandler(window, [&](XEvent& event) {
    if (event.type != ClientMessage)
      return;
    trace.push_back("message " + std::to_string(event.xclient.data.l[0]));
    if (event.xclient.data.l[0] == 1)
      Loop().RequestQuit();
  });
  platform::EventLoop::TimerId tick = 0;
  tick = Loop().StartTimer(20ms, [&] {
    trace.push_back("tick");
    Loop().StopTimer(tick);
    Post(window, 1);
    Loop().ProcessPending();
    Post(window, 2);
    trace.push_back("tick done");
  });
  int idle_steps_after_quit = 0;
  RunToQuit([&] { idle_steps_after_quit += Loop().QuitRequested() ? 1 : 0; });
  EXPECT_EQ(trace, (std::vector<std::string>{"tick", "message 1", "tick done"}));
  EXPECT_TRUE(Loop().QuitRequested());
  EXPECT_EQ(idle_steps_after_quit, 0);
}

TEST_F(EventLoopTest, AnErrorEscapingAHandlerGoesToTheExceptionHandlerAndTheLoopGoesOn) {
  const ::Window window = NewWindow();
  std::vector<std::string> errors;
  Loop().SetExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  std::vector<long> seen;
  Record(window, &seen, [](long value) {
    if (value == 1)
      throw std::runtime_error("from an event");
  });
  bool timer_threw = false;
  platform::EventLoop::TimerId timer = 0;
  int idle_steps = 0;
  Post(window, 1);
  Post(window, 2);
  RunToQuit([&] {
    if (++idle_steps == 1) {
      // Started only now, so that its error comes after this one however
      // slow the machine.
      timer = Loop().StartTimer(20ms, [&] {
        if (!timer_threw) {
          timer_threw = true;
          throw platform::EOutOfResources("from a timer");
        }
      });
      throw std::logic_error("from the idle step");
    }
    if (timer_threw)
      Loop().RequestQuit();
  });
  Loop().StopTimer(timer);
  EXPECT_EQ(seen, (std::vector<long>{1, 2}));
  EXPECT_EQ(errors,
            (std::vector<std::string>{"from an event", "from the idle step", "from a timer"}));
}

TEST_F(EventLoopTest, WithoutAnExceptionHandlerErrorsArePrintedAndAbortsAreSilent) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  Record(window, &seen, [](long value) {
    if (value == 1)
      throw std::runtime_error("the handler failed");
    if (value == 2)
      throw platform::EAbort();
  });
  Post(window, 1);
  Post(window, 2);
  Post(window, 3);
  ::testing::internal::CaptureStderr();
  Loop().ProcessPending();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "hoverpulse: the handler failed\n");
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
}

TEST_F(EventLoopTest, AnIdleLoopSleepsWithoutWakingUp) {
  XSync(display_, False);
  Loop().ProcessPending();
  int idle_steps = 0;
  std::uint64_t wake_ups_at_first_idle = 0;
  std::uint64_t wake_ups_at_tick = 0;
  const auto quit = Loop().StartTimer(300ms, [&] {
    wake_ups_at_tick = Loop().WakeUps();
    Loop().RequestQuit();
  });
  RunToQuit([&] {
    if (++idle_steps == 1)
      wake_ups_at_first_idle = Loop().WakeUps();
  });
  Loop().StopTimer(quit);
  // Between the first idle step and the timer, the loop woke up once: for it.
  EXPECT_EQ(idle_steps, 1);
  EXPECT_EQ(wake_ups_at_tick, wake_ups_at_first_idle + 1);
}

TEST_F(EventLoopTest, WaitForMessageReturnsAtOnceForEventsXlibHasQueued) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  Record(window, &seen);
  Post(window, 7);
  ASSERT_GT(QLength(display_), 0);
  // A wrong sleep in poll() would end with this timer, counted as a wake-up.
  const auto rescue = Loop().StartTimer(2s, [] {});
  const auto wake_ups = Loop().WakeUps();
  Loop().WaitForMessage();
  EXPECT_EQ(Loop().WakeUps(), wake_ups);
  Loop().StopTimer(rescue);
  EXPECT_TRUE(Loop().DispatchOne());
  EXPECT_EQ(seen, (std::vector<long>{7}));
}

TEST_F(EventLoopTest, EventsGoBeforeExpiredTimers) {
  const ::Window window = NewWindow();
  std::vector<std::string> order;
  platform::SetWindowHandler(window, [&](XEvent& event) {
    if (event.type == ClientMessage)
      order.push_back("event");
  });
  const auto timer = Loop().StartTimer(10ms, [&] { order.push_back("timer"); });
  std::this_thread::sleep_for(30ms);
  Post(window, 1);
  EXPECT_TRUE(Loop().DispatchOne());
  EXPECT_TRUE(Loop().DispatchOne());
  Loop().StopTimer(timer);
  EXPECT_EQ(order, (std::vector<std::string>{"event", "timer"}));
}

TEST_F(EventLoopTest, HandlersMayReplaceAndRemoveThemselves) {
  const ::Window first = NewWindow();
  const ::Window second = NewWindow();
  std::vector<std::string> trace;
  const std::string name = "first";  // captured by copy: must outlive removal
  platform::SetWindowHandler(first, [&, name](XEvent& event) {
    if (event.type != ClientMessage)
      return;
    platform::RemoveWindowHandler(first);
    platform::SetWindowHandler(second, [&](XEvent&) { trace.push_back("second"); });
    trace.push_back(name);
  });
  Post(first, 1);
  Post(first, 2);
  Post(second, 3);
  Loop().ProcessPending();
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"}));
}

TEST_F(EventLoopTest, AFilterCanDropEventsBeforeTheirHandler) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  Record(window, &seen);
  platform::SetEventFilter([](const XEvent& event) {
    return event.type == ClientMessage && event.xclient.data.l[0] == 2;
  });
  for (long value : {1, 2, 3})
    Post(window, value);
  Loop().ProcessPending();
  platform::SetEventFilter(nullptr);
  EXPECT_EQ(seen, (std::vector<long>{1, 3}));
}

TEST_F(EventLoopTest, ABusyTimerDoesNotStarveTheOthers) {
  std::string order;
  // Each callback outlasts the interval, so both timers are always due.
  const auto a = Loop().StartTimer(20ms, [&] {
    order += 'a';
    std::this_thread::sleep_for(30ms);
  });
  const auto b = Loop().StartTimer(20ms, [&] {
    order += 'b';
    std::this_thread::sleep_for(30ms);
  });
  std::this_thread::sleep_for(25ms);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Loop().DispatchOne());
  Loop().StopTimer(a);
  Loop().StopTimer(b);
  EXPECT_EQ(order, "abab");
}

}  // namespace
}  // namespace coretest
