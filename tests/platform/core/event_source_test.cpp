/*
 * Checks how the event loop treats its sources: their rank against deferred calls and timers,
 * sources added, removed or destroyed while a handler runs, and when WaitForMessage may sleep.
 * Handlers note what they receive in vectors, and the tests compare the order. Where a fault would
 * leave the loop asleep, a rescue timer bounds the wait and the test then tells that late return
 * from a proper one. One test needs a second thread, which posts input once /proc shows the loop's
 * thread blocked.
 */
#include <gtest/gtest.h>

#include "platform/core/event_source.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <ostream>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/core/loop_fixture.h"
#include "tests/platform/core/pipe_source.h"

namespace coretest {
namespace {

using EventSourceTest = LoopTest;

// Whether the thread is blocked in poll(), by the system call /proc shows it
// in ("running" while it runs).
bool Asleep(pid_t thread) {
  // The first field of this file is the number of the system call the thread is blocked in.
  std::ifstream syscall("/proc/self/task/" + std::to_string(thread) + "/syscall");
  long number = -1;
  // For a running thread the word "running" does not parse as a number, so the extraction fails
  // and the answer is false; a file that cannot be read gives false too.
  return static_cast<bool>(syscall >> number) && (number == SYS_poll || number == SYS_ppoll);
}

// Polls Asleep() for up to ten seconds; false means the thread was not seen asleep by then.
bool WaitUntilAsleep(pid_t thread) {
  const auto give_up = std::chrono::steady_clock::now() + 10s;
  while (!Asleep(thread)) {
    if (std::chrono::steady_clock::now() > give_up)
      return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(EventSourceTest, SourceEventsGoBeforeDeferredCallsAndThoseBeforeExpiredTimers) {
  PipeSource source;
  std::vector<std::string> order;
  source.SetHandler([&](long value) { order.push_back("event " + std::to_string(value)); });
  const auto timer = Loop().StartTimer(10ms, [&] { order.push_back("timer"); });
  ASSERT_TRUE(WaitUntilExpired({timer}));
  // Things become ready in the reverse of the expected order, timer first and events last, so
  // order of arrival cannot explain the result.
  const auto deferred = Loop().Defer([&] { order.push_back("deferred"); });
  source.Post(1);
  source.Post(2);
  for (int i = 0; i < 4; ++i)
    EXPECT_TRUE(Loop().DispatchOne());
  Loop().StopTimer(timer);
  EXPECT_EQ(order, (std::vector<std::string>{"event 1", "event 2", "deferred", "timer"}));
}

TEST_F(EventSourceTest, ProcessPendingDispatchesWhatArrivesMeanwhileAtAnySource) {
  PipeSource first;
  PipeSource second;
  std::vector<std::string> seen;
  // A chain across both sources: 1 at the first posts 2 at the second, which posts 3 back at the
  // first, where it ends. One pass over the sources would miss the 3.
  first.SetHandler([&](long value) {
    seen.push_back("first " + std::to_string(value));
    if (value == 1)
      second.Post(2);
  });
  second.SetHandler([&](long value) {
    seen.push_back("second " + std::to_string(value));
    first.Post(3);
  });
  first.Post(1);
  Loop().ProcessPending();
  EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "second 2", "first 3"}));
  EXPECT_FALSE(Loop().DispatchOne());
}

// Which source a handler takes out of the loop while events still wait at
// both: the loop must never ask a removed source anything again.
struct Removal {
  const char* name;
  bool removes_itself;

  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const Removal& c, std::ostream* os) { *os << c.name; }
};

class SourceRemovedInAHandler : public LoopTest, public ::testing::WithParamInterface<Removal> {};

TEST_P(SourceRemovedInAHandler, IsNeverAskedAgainAndTheOtherGoesOn) {
  PipeSource first;
  PipeSource second;
  // The handler of `first` does the removing in both cases; the parameter picks whether it takes
  // out its own source or the other.
  PipeSource& removed = GetParam().removes_itself ? first : second;
  PipeSource& kept = GetParam().removes_itself ? second : first;
  std::vector<long> first_seen;
  std::vector<long> second_seen;
  first.SetHandler([&](long value) {
    first_seen.push_back(value);
    if (value == 1)
      removed.Remove();
  });
  second.SetHandler([&](long value) { second_seen.push_back(value); });
  // Both sources have three events waiting before the loop looks, so the removed one still has
  // input when it goes.
  for (long value : {1, 2, 3}) {
    first.Post(value);
    second.Post(value * 10);
  }
  Loop().ProcessPending();
  // Nothing waits at the kept source: the loop sleeps on the descriptors.
  const auto wake = Loop().StartTimer(20ms, [] {});
  // Goes through the waiting path as well, where a descriptor left over from the removed source
  // could still be watched.
  Loop().WaitForMessage();
  Loop().StopTimer(wake);
  kept.Post(4);
  Loop().ProcessPending();

  // Removing itself, `first` has seen 1 and nothing more, while `second` gets 10, 20, 30 and then
  // 4. Removing the other, `second` is gone before its 10 is dispatched.
  EXPECT_EQ(removed.AskedAfterRemoval(), 0);
  if (GetParam().removes_itself) {
    EXPECT_EQ(first_seen, (std::vector<long>{1}));
    EXPECT_EQ(second_seen, (std::vector<long>{10, 20, 30, 4}));
  } else {
    EXPECT_EQ(first_seen, (std::vector<long>{1, 2, 3, 4}));
    EXPECT_TRUE(second_seen.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SourceRemovedInAHandler,
                         ::testing::Values(Removal{.name = "Itself", .removes_itself = true},
                                           Removal{.name = "TheOther", .removes_itself = false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EventSourceTest, ASourceDestroyedByAnotherSourcesHandlerIsNotTouched) {
  PipeSource first;
  auto second = std::make_unique<PipeSource>();
  std::vector<long> seen;
  first.SetHandler([&](long value) {
    seen.push_back(value);
    // The source dies with event 2 still unread, in the middle of ProcessPending; a loop that kept
    // a pointer to it would use freed memory.
    second.reset();
  });
  second->SetHandler([&](long value) { seen.push_back(value); });
  first.Post(1);
  second->Post(2);
  Loop().ProcessPending();
  EXPECT_EQ(seen, (std::vector<long>{1}));
}

TEST_F(EventSourceTest, ASourceAddedInAHandlerIsDispatchedWithinTheSameProcessing) {
  PipeSource first;
  // Held outside the handler, so the added source is still alive when the loop turns to it after
  // the handler returns.
  std::unique_ptr<PipeSource> added;
  std::vector<long> seen;
  first.SetHandler([&](long value) {
    seen.push_back(value);
    added = std::make_unique<PipeSource>();
    added->SetHandler([&](long more) { seen.push_back(more); });
    added->Post(2);
  });
  first.Post(1);
  Loop().ProcessPending();
  EXPECT_EQ(seen, (std::vector<long>{1, 2}));
}

// The source read both events from its descriptor while the loop asked for
// the first; the second waits with the descriptor empty, so a poll() on it
// would sleep until the rescue timer.
TEST_F(EventSourceTest, WaitForMessageReturnsAtOnceForAnEventTheSourceHasAlreadyRead) {
  PipeSource source;
  std::vector<long> seen;
  source.SetHandler([&](long value) { seen.push_back(value); });
  source.Post(1);
  source.Post(2);
  ASSERT_TRUE(Loop().DispatchOne());
  // The premise of the test: without an event already taken off the descriptor, the wait below
  // would prove nothing.
  ASSERT_EQ(source.Queued(), 1u);
  const auto rescue = Loop().StartTimer(2s, [] {});
  const auto wake_ups = Loop().WakeUps();
  Loop().WaitForMessage();
  // An unchanged count means WaitForMessage came back without having slept in poll().
  EXPECT_EQ(Loop().WakeUps(), wake_ups);
  Loop().StopTimer(rescue);
  EXPECT_TRUE(Loop().DispatchOne());
  EXPECT_EQ(seen, (std::vector<long>{1, 2}));
}

// Were the source's descriptor not watched, the loop would sleep until the
// rescue timer, which would then be due as well.
TEST_F(EventSourceTest, WaitForMessageWakesForInputArrivingAtASource) {
  PipeSource source;
  std::vector<long> seen;
  source.SetHandler([&](long value) { seen.push_back(value); });
  Loop().ProcessPending();
  const auto rescue = Loop().StartTimer(10s, [] {});
  // Taken here, on the thread that runs the loop; inside the lambda it would give the writer's own
  // id.
  const pid_t loop_thread = gettid();
  bool posted_while_asleep = false;
  std::thread writer([&] {
    posted_while_asleep = WaitUntilAsleep(loop_thread);
    // Posts even if the wait gave up, so the loop wakes and the test fails on the flag below.
    source.Post(5);
  });
  Loop().WaitForMessage();
  // The writer sets `posted_while_asleep`, so the join must come before it is read.
  writer.join();
  EXPECT_TRUE(Loop().DispatchOne());
  EXPECT_FALSE(Loop().DispatchOne()) << "the loop slept until the rescue timer";
  Loop().StopTimer(rescue);
  EXPECT_TRUE(posted_while_asleep) << "the input came before the loop slept";
  EXPECT_EQ(seen, (std::vector<long>{5}));
}

TEST_F(EventSourceTest, ASourceAddedTwiceIsTakenOutByOneRemoval) {
  PipeSource source;
  // The second add: the other tests get events from a source without calling AddSource, so it is
  // in the loop once constructed.
  Loop().AddSource(source);
  std::vector<long> seen;
  source.SetHandler([&](long value) { seen.push_back(value); });
  source.Remove();
  // Input arriving after the removal would reach the handler if a second entry were left in the
  // loop.
  source.Post(1);
  Loop().ProcessPending();
  EXPECT_EQ(source.AskedAfterRemoval(), 0);
  EXPECT_TRUE(seen.empty());
}

}  // namespace
}  // namespace coretest
