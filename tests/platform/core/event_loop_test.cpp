/*
 * Exercises the event loop with pipe-backed sources and timers: nested processing, quitting, error
 * routing, sleeping when idle, and fairness between timers. Some tests step the loop by hand with
 * ProcessPending or DispatchOne; others hand an idle callback to RunToQuit and end when a handler,
 * timer or idle step requests the quit. Handlers write to locals of the test body, and the
 * assertions afterwards compare those records. The order of the records matters as much as their
 * content.
 */
#include <gtest/gtest.h>

#include "platform/core/event_loop.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/exceptions.h"
#include "tests/platform/core/loop_fixture.h"
#include "tests/platform/core/pipe_source.h"

namespace coretest {
namespace {

// The loop with test event sources over pipes and no window system.
class EventLoopTest : public LoopTest {
 protected:
  // Sources live on the heap, so a reference returned earlier stays valid when the vector grows.
  PipeSource& NewSource() { return *sources_.emplace_back(std::make_unique<PipeSource>()); }

  void Post(PipeSource& source, long value) { source.Post(value); }

  // Records the value of every event of `source`; `react` runs after.
  void Record(
      PipeSource& source, std::vector<long>* seen, std::function<void(long)> react = [](long) {}) {
    // The pointer and `react` are captured by value because the handler outlives this call; the
    // vector behind `seen` must last as long as events are dispatched.
    source.SetHandler([seen, react](long value) {
      // Recorded before `react` runs, so a value whose reaction throws still shows up in `seen`.
      seen->push_back(value);
      react(value);
    });
  }

  std::vector<std::unique_ptr<PipeSource>> sources_;
};

TEST_F(EventLoopTest, ProcessPendingInsideAHandlerRunsNoIdleStep) {
  PipeSource& source = NewSource();
  std::vector<long> seen;
  int idle_steps = 0;
  // Starts at -1 so that a handler that never got as far as measuring fails the check for 0.
  int idle_steps_during_processing = -1;
  Record(source, &seen, [&](long value) {
    // Value 0 alone starts the nested processing; 1, 2 and 3 must return here, or each would post
    // three more and nest again.
    if (value != 0)
      return;
    for (long more : {1, 2, 3})
      Post(source, more);
    const int before = idle_steps;
    Loop().ProcessPending();
    idle_steps_during_processing = idle_steps - before;
    Loop().RequestQuit();
  });
  Post(source, 0);
  RunToQuit([&] { ++idle_steps; });
  EXPECT_EQ(seen, (std::vector<long>{0, 1, 2, 3}));
  EXPECT_EQ(idle_steps_during_processing, 0);
  EXPECT_EQ(idle_steps, 0);
}

TEST_F(EventLoopTest, QuitTakenDuringNestedProcessingEndsRunAfterTheOuterHandler) {
  PipeSource& source = NewSource();
  std::vector<std::string> trace;
  source.SetHandler([&](long value) {
    trace.push_back("message " + std::to_string(value));
    if (value == 1)
      Loop().RequestQuit();
  });
  // Declared before the callback that captures it, since the callback stops the timer through this
  // variable.
  platform::EventLoop::TimerId tick = 0;
  tick = Loop().StartTimer(20ms, [&] {
    trace.push_back("tick");
    Loop().StopTimer(tick);
    Post(source, 1);
    Loop().ProcessPending();
    // Posted once the quit has been taken: "message 2" must be missing from the trace, while "tick
    // done" shows the outer handler still ran to its end.
    Post(source, 2);
    trace.push_back("tick done");
  });
  int idle_steps_after_quit = 0;
  // Idle steps while the loop waits for the tick are allowed, so those before the quit count as 0.
  RunToQuit([&] { idle_steps_after_quit += Loop().QuitRequested() ? 1 : 0; });
  EXPECT_EQ(trace, (std::vector<std::string>{"tick", "message 1", "tick done"}));
  EXPECT_TRUE(Loop().QuitRequested());
  EXPECT_EQ(idle_steps_after_quit, 0);
}

TEST_F(EventLoopTest, AnErrorEscapingAHandlerGoesToTheExceptionHandlerAndTheLoopGoesOn) {
  PipeSource& source = NewSource();
  std::vector<std::string> errors;
  Loop().SetExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  std::vector<long> seen;
  Record(source, &seen, [](long value) {
    if (value == 1)
      throw std::runtime_error("from an event");
  });
  bool timer_threw = false;
  platform::EventLoop::TimerId timer = 0;
  int idle_steps = 0;
  Post(source, 1);
  Post(source, 2);
  RunToQuit([&] {
    if (++idle_steps == 1) {
      // Started only now, so that its error comes after this one however
      // slow the machine.
      timer = Loop().StartTimer(20ms, [&] {
        // The timer goes on ticking after its error, so the flag limits it to one throw and one
        // entry in `errors`.
        if (!timer_threw) {
          timer_threw = true;
          throw platform::EOutOfResources("from a timer");
        }
      });
      throw std::logic_error("from the idle step");
    }
    // The quit comes from an idle step after the timer's error, which takes a loop that survived
    // all three errors.
    if (timer_threw)
      Loop().RequestQuit();
  });
  Loop().StopTimer(timer);
  EXPECT_EQ(seen, (std::vector<long>{1, 2}));
  EXPECT_EQ(errors,
            (std::vector<std::string>{"from an event", "from the idle step", "from a timer"}));
}

TEST_F(EventLoopTest, WithoutAnExceptionHandlerErrorsArePrintedAndAbortsAreSilent) {
  PipeSource& source = NewSource();
  std::vector<long> seen;
  Record(source, &seen, [](long value) {
    if (value == 1)
      throw std::runtime_error("the handler failed");
    // An EAbort leaves no line in the captured output, and value 3 shows that the loop went on
    // after it.
    if (value == 2)
      throw platform::EAbort();
  });
  Post(source, 1);
  Post(source, 2);
  Post(source, 3);
  ::testing::internal::CaptureStderr();
  Loop().ProcessPending();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "hoverpulse: the handler failed\n");
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3}));
}

TEST_F(EventLoopTest, AnIdleLoopSleepsWithoutWakingUp) {
  NewSource();  // quiet: it must not wake the loop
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

TEST_F(EventLoopTest, ABusyTimerDoesNotStarveTheOthers) {
  std::string order;
  platform::EventLoop::TimerId a = 0;
  platform::EventLoop::TimerId b = 0;
  // Each callback lasts until both timers have expired again, so both are
  // always due.
  bool both_due_again = true;
  a = Loop().StartTimer(20ms, [&] {
    order += 'a';
    // Once a wait has failed, the && skips the later ones, so a broken run does not sit through
    // more timeouts.
    both_due_again = both_due_again && WaitUntilExpired({a, b});
  });
  b = Loop().StartTimer(20ms, [&] {
    order += 'b';
    both_due_again = both_due_again && WaitUntilExpired({a, b});
  });
  ASSERT_TRUE(WaitUntilExpired({a, b}));
  // One callback per dispatch: a loop that favoured the first due timer would give "aaaa" instead
  // of "abab".
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Loop().DispatchOne());
  Loop().StopTimer(a);
  Loop().StopTimer(b);
  ASSERT_TRUE(both_due_again);
  EXPECT_EQ(order, "abab");
}

}  // namespace
}  // namespace coretest
