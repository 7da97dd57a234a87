#include <gtest/gtest.h>

#include "platform/core/timer.h"

#include <memory>
#include <ostream>
#include <string>

#include "platform/core/exceptions.h"
#include "tests/platform/core/descriptor_limit.h"
#include "tests/platform/core/loop_fixture.h"

namespace coretest {
namespace {

using platform::TTimer;

class TimerTest : public LoopTest {
 protected:
  // A timer with a handler that counts its ticks, stopped until enabled.
  std::unique_ptr<TTimer> CountingTimer(unsigned interval_ms, int* ticks) {
    auto timer = std::make_unique<TTimer>(nullptr);
    timer->SetEnabled(false);
    timer->SetInterval(interval_ms);
    timer->SetOnTimer([ticks](platform::TObject*) { ++*ticks; });
    return timer;
  }

  std::chrono::nanoseconds TimeLeft(const TTimer& timer) {
    const auto left = Loop().TimeToNextExpiry(timer.PlatformTimerId());
    EXPECT_TRUE(left.has_value());
    return left.value_or(std::chrono::nanoseconds::zero());
  }

  // Waits until `into` of the running timer's period has gone by, as its
  // own schedule shows, and returns the time it shows left then: a fresh
  // period has all of it still to go.
  std::chrono::nanoseconds WaitIntoThePeriod(const TTimer& timer, std::chrono::milliseconds into) {
    const std::chrono::nanoseconds until_then = std::chrono::milliseconds(timer.Interval()) - into;
    for (auto left = TimeLeft(timer); left > until_then; left = TimeLeft(timer))
      EXPECT_TRUE(WaitUntilDueIn(left - until_then));
    return TimeLeft(timer);
  }

  // Runs the loop until a timer of its own with `interval_ms`, started now,
  // has ticked `ticks` times: long enough for a timer with that interval
  // that was not stopped to tick in between.
  bool RunThroughTicksOfAWitness(unsigned interval_ms, int ticks) {
    int witness_ticks = 0;
    const auto witness = CountingTimer(interval_ms, &witness_ticks);
    witness->SetEnabled(true);
    return RunUntil([&] { return witness_ticks >= ticks; });
  }
};

TEST_F(TimerTest, TicksRepeatedlyWhileEnabledAndPassesItself) {
  auto timer = std::make_unique<TTimer>(nullptr);
  int ticks = 0;
  platform::TObject* sender = nullptr;
  timer->SetInterval(20);
  timer->SetOnTimer([&](platform::TObject* from) {
    sender = from;
    ++ticks;
  });
  ASSERT_TRUE(timer->Running());
  EXPECT_TRUE(RunUntil([&] { return ticks >= 3; }));
  EXPECT_EQ(sender, timer.get());
}

TEST_F(TimerTest, EnablingARunningTimerKeepsItsPhase) {
  int ticks = 0;
  auto timer = CountingTimer(10000, &ticks);
  timer->SetEnabled(true);
  const auto id = timer->PlatformTimerId();
  const auto left_before = WaitIntoThePeriod(*timer, 50ms);
  ASSERT_LE(left_before, 10000ms - 50ms);
  timer->SetEnabled(true);
  EXPECT_EQ(timer->PlatformTimerId(), id);
  EXPECT_LE(TimeLeft(*timer), left_before);
}

TEST_F(TimerTest, EnablingAStoppedTimerStartsAFreshPeriod) {
  int ticks = 0;
  auto timer = CountingTimer(10000, &ticks);
  timer->SetEnabled(true);
  ASSERT_LE(WaitIntoThePeriod(*timer, 300ms), 10000ms - 300ms);
  timer->SetEnabled(false);
  EXPECT_FALSE(timer->Running());
  const auto enabled_at = std::chrono::steady_clock::now();
  timer->SetEnabled(true);
  ASSERT_TRUE(timer->Running());
  // Fresh: a whole interval to go, less only the time since; the old period
  // would have had at least 300 ms less.
  const auto left = TimeLeft(*timer);
  EXPECT_GE(left, 10000ms - (std::chrono::steady_clock::now() - enabled_at));
  EXPECT_LE(left, 10000ms);
}

TEST_F(TimerTest, ChangingTheIntervalRestartsOnlyARunningTimer) {
  int ticks = 0;
  auto timer = CountingTimer(10000, &ticks);
  timer->SetInterval(20000);
  EXPECT_FALSE(timer->Running());
  timer->SetEnabled(true);
  ASSERT_LE(WaitIntoThePeriod(*timer, 300ms), 20000ms - 300ms);
  const auto changed_at = std::chrono::steady_clock::now();
  timer->SetInterval(30000);
  ASSERT_TRUE(timer->Running());
  EXPECT_GE(TimeLeft(*timer), 30000ms - (std::chrono::steady_clock::now() - changed_at));
}

TEST_F(TimerTest, DisablingStopsTheTicks) {
  int ticks = 0;
  auto timer = CountingTimer(20, &ticks);
  timer->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return ticks >= 1; }));
  timer->SetEnabled(false);
  EXPECT_FALSE(timer->Enabled());
  EXPECT_EQ(Loop().TimerCount(), 0u);
  const int ticks_when_disabled = ticks;
  ASSERT_TRUE(RunThroughTicksOfAWitness(20, 5));
  EXPECT_EQ(ticks, ticks_when_disabled);
}

TEST_F(TimerTest, ExpiriesThatPileUpTickOnce) {
  int ticks = 0;
  auto timer = CountingTimer(100, &ticks);
  timer->SetEnabled(true);
  for (int expiry = 0; expiry < 5; ++expiry)  // five expiries pile up
    ASSERT_TRUE(WaitUntilExpired({timer->PlatformTimerId()})) << "expiry " << expiry;
  const auto started = std::chrono::steady_clock::now();
  const auto to_next = TimeLeft(*timer);
  Loop().ProcessPending();
  // A machine that stalls the dispatch past the next expiries may see those
  // once more each; one that does not sees the pile tick once.
  const auto took = std::chrono::steady_clock::now() - started;
  const int later_expiries = took < to_next ? 0 : 1 + static_cast<int>((took - to_next) / 100ms);
  EXPECT_GE(ticks, 1);
  EXPECT_LE(ticks, 1 + later_expiries) << later_expiries << " expiries during the dispatch";
}

struct RunCondition {
  const char* name;
  bool enabled;
  unsigned interval_ms;
  bool has_handler;
  bool runs;

  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const RunCondition& c, std::ostream* os) { *os << c.name; }
};

class TimerRunCondition : public TimerTest, public ::testing::WithParamInterface<RunCondition> {};

TEST_P(TimerRunCondition, RunsOnlyWhenEnabledWithIntervalAndHandler) {
  const RunCondition& c = GetParam();
  TTimer timer(nullptr);
  if (c.has_handler)
    timer.SetOnTimer([](platform::TObject*) {});
  timer.SetInterval(c.interval_ms);
  timer.SetEnabled(c.enabled);
  EXPECT_EQ(timer.Running(), c.runs);
  EXPECT_EQ(Loop().TimerCount(), c.runs ? 1u : 0u);
}

const RunCondition kRunConditions[] = {
    {.name = "AllThree", .enabled = true, .interval_ms = 128, .has_handler = true, .runs = true},
    {.name = "Disabled", .enabled = false, .interval_ms = 128, .has_handler = true, .runs = false},
    {.name = "ZeroInterval", .enabled = true, .interval_ms = 0, .has_handler = true, .runs = false},
    {.name = "NoHandler", .enabled = true, .interval_ms = 128, .has_handler = false, .runs = false},
};

INSTANTIATE_TEST_SUITE_P(Cases, TimerRunCondition, ::testing::ValuesIn(kRunConditions),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TimerTest, StartsAfterLoadingWithTheHandlerBoundMeanwhile) {
  TTimer timer(nullptr);
  timer.BeginLoading();
  timer.SetInterval(128);
  timer.SetEnabled(false);
  timer.SetEnabled(true);
  timer.OnTimer = [](platform::TObject*) {};  // as the loader binds events
  EXPECT_FALSE(timer.Running());
  timer.Loaded();
  EXPECT_TRUE(timer.Running());
}

TEST_F(TimerTest, ADefaultTimerIsEnabledWithOneSecondAndWaitsForItsHandler) {
  TTimer timer(nullptr);
  EXPECT_TRUE(timer.Enabled());
  EXPECT_EQ(timer.Interval(), 1000u);
  EXPECT_FALSE(timer.Running());
  timer.SetOnTimer([](platform::TObject*) {});
  EXPECT_TRUE(timer.Running());
}

TEST_F(TimerTest, FailedStartThrowsAndStillReadsEnabled) {
  int ticks = 0;
  auto timer = CountingTimer(128, &ticks);
  // A start and stop first, so that nothing else needs a descriptor later:
  // the sanitizers probe memory through a pipe the first time they check a
  // call, and the lowered limit would refuse it.
  timer->SetEnabled(true);
  timer->SetEnabled(false);
  std::exception_ptr error;
  {
    const NoFreeDescriptors limit;
    ASSERT_TRUE(limit.Applied());
    try {
      timer->SetEnabled(true);
    } catch (...) {
      error = std::current_exception();
    }
  }
  ASSERT_TRUE(error);
  EXPECT_THROW(std::rethrow_exception(error), platform::EOutOfResources);
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  EXPECT_TRUE(timer->Enabled());
  EXPECT_FALSE(timer->Running());
  // Already enabled: enabling again changes nothing, even with timers to spare.
  timer->SetEnabled(true);
  EXPECT_FALSE(timer->Running());
}

TEST_F(TimerTest, ATimerStoppedByAnotherCallbackDoesNotFire) {
  int first_ticks = 0;
  int second_ticks = 0;
  auto first = CountingTimer(20, &first_ticks);
  auto second = CountingTimer(20, &second_ticks);
  first->SetOnTimer([&](platform::TObject*) {
    ++first_ticks;
    second->SetEnabled(false);
  });
  second->SetOnTimer([&](platform::TObject*) {
    ++second_ticks;
    first->SetEnabled(false);
  });
  first->SetEnabled(true);
  second->SetEnabled(true);
  ASSERT_TRUE(WaitUntilExpired({first->PlatformTimerId(), second->PlatformTimerId()}));
  Loop().ProcessPending();
  // Whichever came first stopped the other.
  EXPECT_GE(first_ticks + second_ticks, 1);
  EXPECT_TRUE(first_ticks == 0 || second_ticks == 0);
}

TEST_F(TimerTest, ATimerDestroyedInItsOwnCallbackDoesNotFireAgain) {
  int ticks = 0;
  auto timer = CountingTimer(20, &ticks);
  timer->SetOnTimer([&](platform::TObject*) {
    ++ticks;
    timer.reset();
  });
  timer->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return ticks >= 1; }));
  ASSERT_TRUE(RunThroughTicksOfAWitness(20, 3));
  EXPECT_EQ(ticks, 1);
  EXPECT_EQ(Loop().TimerCount(), 0u);
}

TEST_F(TimerTest, ProcessingPendingEventsInsideACallbackRunsOtherTimersNested) {
  int depth = 0;
  std::vector<std::pair<char, int>> ticks;  // which timer, at what nesting depth
  TTimer a(nullptr);
  TTimer b(nullptr);
  for (auto [timer, name] : {std::pair{&a, 'a'}, std::pair{&b, 'b'}}) {
    timer->SetEnabled(false);
    timer->SetInterval(20);
    timer->SetOnTimer([&, name = name](platform::TObject* sender) {
      ticks.emplace_back(name, depth);
      static_cast<TTimer*>(sender)->SetEnabled(false);
      ++depth;
      Loop().ProcessPending();
      --depth;
    });
  }
  a.SetEnabled(true);
  b.SetEnabled(true);
  ASSERT_TRUE(WaitUntilExpired({a.PlatformTimerId(), b.PlatformTimerId()}));
  Loop().ProcessPending();
  const std::vector<std::pair<char, int>> expected{{'a', 0}, {'b', 1}};
  EXPECT_EQ(ticks, expected);
}

}  // namespace
}  // namespace coretest
