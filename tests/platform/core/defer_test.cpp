#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <ostream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "platform/core/event_loop.h"
#include "tests/platform/core/loop_fixture.h"
#include "tests/platform/core/pipe_source.h"

namespace coretest {
namespace {

// Deferred calls, in a loop with one test source and a trace of what ran.
class DeferTest : public LoopTest {
 protected:
  DeferTest() {
    source_.SetHandler([this](long value) {
      Trace("event " + std::to_string(value));
      if (on_event_)
        on_event_(value);
      Trace("event " + std::to_string(value) + " done");
    });
  }

  // Held by the fixture: a call runs only while its handle lasts.
  void DeferTrace(const std::string& name) {
    calls_.push_back(Loop().Defer([this, name] { Trace(name); }));
  }
  void Trace(const std::string& what) { trace_.push_back(what); }

  PipeSource source_;
  std::function<void(long)> on_event_;
  std::vector<std::string> trace_;
  std::vector<platform::DeferredCall> calls_;
};

TEST_F(DeferTest, RunsAfterTheCurrentHandlerAndTheEventsWaitingAndBeforeTimers) {
  const auto timer = Loop().StartTimer(10ms, [this] { Trace("timer"); });
  ASSERT_TRUE(WaitUntilExpired({timer}));
  on_event_ = [this](long value) {
    if (value == 1)
      DeferTrace("deferred");
  };
  source_.Post(1);
  source_.Post(2);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Loop().DispatchOne());
  Loop().StopTimer(timer);
  EXPECT_EQ(trace_, (std::vector<std::string>{"event 1", "event 1 done", "event 2", "event 2 done",
                                              "deferred", "timer"}));
}

TEST_F(DeferTest, RunsOnce) {
  DeferTrace("deferred");
  Loop().ProcessPending();
  Loop().ProcessPending();
  EXPECT_FALSE(Loop().DispatchOne());
  EXPECT_EQ(trace_, (std::vector<std::string>{"deferred"}));
}

TEST_F(DeferTest, CallsDeferredInsideATimerRunBeforeTheNextTimer) {
  const auto first = Loop().StartTimer(10ms, [this] {
    Trace("first timer");
    DeferTrace("deferred");
  });
  const auto second = Loop().StartTimer(10ms, [this] { Trace("second timer"); });
  ASSERT_TRUE(WaitUntilExpired({first, second}));
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(Loop().DispatchOne());
  Loop().StopTimer(first);
  Loop().StopTimer(second);
  EXPECT_EQ(trace_, (std::vector<std::string>{"first timer", "deferred", "second timer"}));
}

TEST_F(DeferTest, ACallDeferredByADeferredCallRunsAfterTheOnesAlreadyWaiting) {
  const auto a = Loop().Defer([this] {
    Trace("a");
    DeferTrace("c");
    Trace("a done");
  });
  DeferTrace("b");
  Loop().ProcessPending();
  EXPECT_EQ(trace_, (std::vector<std::string>{"a", "a done", "b", "c"}));
}

// Cancelling one of three deferred calls a, b and c: at once, or from
// inside one of them. The others run, in the order they were deferred.
struct Cancellation {
  const char* name;
  std::string cancelled;
  std::string cancelled_by;  // empty: at once, before any runs
  std::vector<std::string> ran;

  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const Cancellation& c, std::ostream* os) { *os << c.name; }
};

class DeferCancellation : public DeferTest, public ::testing::WithParamInterface<Cancellation> {};

TEST_P(DeferCancellation, RunsOnlyTheCallsNotCancelled) {
  const Cancellation& c = GetParam();
  std::map<std::string, platform::DeferredCall> calls;
  for (const std::string name : {"a", "b", "c"}) {
    calls[name] = Loop().Defer([this, name, &c, &calls] {
      Trace(name);
      if (name == c.cancelled_by)
        calls.at(c.cancelled).Cancel();
    });
  }
  if (c.cancelled_by.empty())
    calls.at(c.cancelled).Cancel();
  Loop().ProcessPending();
  EXPECT_EQ(trace_, c.ran);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeferCancellation,
    ::testing::Values(Cancellation{"TheFirstAtOnce", "a", "", {"b", "c"}},
                      Cancellation{"TheMiddleOneAtOnce", "b", "", {"a", "c"}},
                      Cancellation{"ALaterOneFromAnEarlierOne", "c", "a", {"a", "b"}},
                      Cancellation{"ItselfWhileRunning", "b", "b", {"a", "b", "c"}},
                      Cancellation{"OneThatHasRunLeavesTheOthers", "a", "b", {"a", "b", "c"}}),
    [](const auto& info) { return std::string(info.param.name); });

// The handle owns the call: moved, it goes on waiting; gone, the call never
// runs. It waits until it starts running.
TEST_F(DeferTest, TheHandleOwnsTheCallAndTellsWhetherItWaits) {
  platform::DeferredCall dropped = Loop().Defer([this] { Trace("dropped"); });
  platform::DeferredCall moved = std::move(dropped);
  EXPECT_FALSE(dropped.Pending());
  EXPECT_TRUE(moved.Pending());
  moved = {};
  bool pending_while_running = true;
  platform::DeferredCall kept;
  kept = Loop().Defer([&] {
    Trace("kept");
    pending_while_running = kept.Pending();
  });
  Loop().ProcessPending();
  EXPECT_EQ(trace_, (std::vector<std::string>{"kept"}));
  EXPECT_FALSE(pending_while_running);
  EXPECT_FALSE(kept.Pending());
}

TEST_F(DeferTest, AnErrorEscapingADeferredCallGoesToTheExceptionHandlerAndTheNextOneRuns) {
  std::vector<std::string> errors;
  Loop().SetExceptionHandler([&](std::exception_ptr error) {
    try {
      std::rethrow_exception(error);
    } catch (const std::exception& e) {
      errors.push_back(e.what());
    }
  });
  const auto failing = Loop().Defer([] { throw std::runtime_error("from a deferred call"); });
  DeferTrace("next");
  Loop().ProcessPending();
  EXPECT_EQ(errors, (std::vector<std::string>{"from a deferred call"}));
  EXPECT_EQ(trace_, (std::vector<std::string>{"next"}));
}

// A call deferred from the idle step must not wait for the next event or
// timer: the loop runs it without sleeping in poll() first.
TEST_F(DeferTest, ACallDeferredFromTheIdleStepRunsWithoutWaiting) {
  int idle_steps = 0;
  std::uint64_t wake_ups_at_idle = 0;
  std::uint64_t wake_ups_when_run = 0;
  platform::DeferredCall call;
  RunToQuit([&] {
    if (++idle_steps > 1)
      return;
    wake_ups_at_idle = Loop().WakeUps();
    call = Loop().Defer([&] {
      wake_ups_when_run = Loop().WakeUps();
      Loop().RequestQuit();
    });
  });
  EXPECT_EQ(idle_steps, 1);
  EXPECT_EQ(wake_ups_when_run, wake_ups_at_idle);
}

}  // namespace
}  // namespace coretest
