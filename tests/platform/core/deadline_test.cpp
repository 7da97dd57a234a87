#include <gtest/gtest.h>

#include "platform/core/loop_deadline.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/core/event_loop.h"
#include "platform/core/exceptions.h"
#include "platform/core/platform_timer.h"
#include "platform/core/timer.h"
#include "tests/platform/core/descriptor_limit.h"
#include "tests/platform/core/loop_fixture.h"

namespace coretest {
namespace {

using Clock = platform::EventLoop::Clock;
using platform::LoopDeadline;

class DeadlineTest : public LoopTest {
 protected:
  // Runs the loop until a deadline armed now for `delay` has fired. Those due
  // before it fire first, so whatever was due by then has had its turn.
  bool RunPast(Clock::duration delay) {
    bool reached = false;
    const LoopDeadline marker = Loop().After(delay, [&] { reached = true; });
    return RunUntil([&] { return reached; });
  }
};

TEST_F(DeadlineTest, AOneShotDeadlineFiresOnceAndNoEarlierThanDue) {
  std::vector<Clock::time_point> fired;
  LoopDeadline deadline = Loop().After(30ms, [&] { fired.push_back(Clock::now()); });
  const Clock::time_point due = deadline.Due().value();
  EXPECT_TRUE(deadline.Pending());
  // Looked at before it is due, it does not fire yet.
  Loop().ProcessPending();
  ASSERT_TRUE(RunUntil([&] { return !fired.empty(); }));
  EXPECT_GE(fired.front(), due);
  EXPECT_FALSE(deadline.Pending());
  ASSERT_TRUE(RunPast(60ms));
  EXPECT_EQ(fired.size(), 1u);
  EXPECT_EQ(Loop().DeadlineCount(), 0u);
}

// Each callback comes a whole period or more after the one before it was due,
// and the deadline keeps the phase it started with.
TEST_F(DeadlineTest, ARepeatingDeadlineFiresEachPeriodInPhase) {
  constexpr auto kPeriod = 20ms;
  std::vector<Clock::time_point> fired;
  std::vector<Clock::time_point> next_due;
  LoopDeadline deadline;
  const Clock::time_point armed_at = Clock::now();
  deadline = Loop().Every(kPeriod, [&] {
    fired.push_back(Clock::now());
    next_due.push_back(deadline.Due().value());
  });
  const Clock::time_point first_due = deadline.Due().value();
  EXPECT_GE(first_due, armed_at + kPeriod);
  ASSERT_TRUE(RunUntil([&] { return fired.size() >= 5; }));
  for (std::size_t i = 0; i < fired.size(); ++i) {
    EXPECT_GE(fired[i], first_due + static_cast<int>(i) * kPeriod) << "callback " << i;
    // The next expiry is the first still to come: none is skipped.
    EXPECT_LE(next_due[i] - kPeriod, fired[i]) << "callback " << i;
  }
  ASSERT_TRUE(deadline.Pending());
  const Clock::duration since_first = deadline.Due().value() - first_due;
  EXPECT_EQ(since_first % kPeriod, Clock::duration::zero());
  EXPECT_GE(since_first, static_cast<int>(fired.size()) * kPeriod);
}

// Five periods go by with the loop not looking: one callback, and the next
// expiry is the first one still to come, in phase.
TEST_F(DeadlineTest, MissedExpiriesOfARepeatingDeadlineRunOneCallback) {
  constexpr auto kPeriod = 50ms;
  int fired = 0;
  LoopDeadline deadline = Loop().Every(kPeriod, [&] { ++fired; });
  const Clock::time_point first_due = deadline.Due().value();
  ASSERT_TRUE(WaitUntilDueIn(first_due + 4 * kPeriod + kPeriod / 2 - Clock::now()));
  ASSERT_TRUE(Loop().DispatchOne());
  EXPECT_EQ(fired, 1);
  const Clock::duration since_first = deadline.Due().value() - first_due;
  EXPECT_EQ(since_first % kPeriod, Clock::duration::zero());
  EXPECT_GE(since_first, 5 * kPeriod);
}

TEST_F(DeadlineTest, ARepeatingDeadlineNeedsAPositivePeriod) {
  for (const Clock::duration period : {Clock::duration::zero(), Clock::duration(-1)})
    EXPECT_THROW(static_cast<void>(Loop().Every(period, [] {})), std::invalid_argument);
  EXPECT_EQ(Loop().DeadlineCount(), 0u);
}

TEST_F(DeadlineTest, AMovedHandleKeepsTheDeadlineAndAReplacedOneCancelsIt) {
  int first = 0;
  int second = 0;
  LoopDeadline held;
  {
    LoopDeadline made = Loop().After(10ms, [&] { ++first; });
    LoopDeadline moved(std::move(made));
    EXPECT_FALSE(made.Pending());
    held = std::move(moved);
    EXPECT_FALSE(moved.Pending());
  }
  ASSERT_TRUE(held.Pending()) << "the moved-from handle cancelled it";
  LoopDeadline replaced = Loop().After(10ms, [&] { ++second; });
  replaced = Loop().After(20ms, [&] { second += 10; });
  ASSERT_TRUE(RunPast(40ms));
  EXPECT_EQ(first, 1);
  EXPECT_EQ(second, 10);
}

enum class Canceller { kNobodyBeforeDue, kItself, kAnotherDeadline, kATimer };

constexpr int kAsOftenAsDue = -1;

struct CancelCase {
  const char* name;
  bool repeating;
  Canceller canceller;
  // How often it fires in all: an earlier deadline goes first, a timer may
  // take its turn before or after.
  int fires;

  friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }
};

// The handle goes (from where the case says) with the deadline due, and maybe
// others due with it: it fires no more afterwards, and goes from the loop.
class DeadlineCancel : public DeadlineTest, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(DeadlineCancel, ADeadlineWhoseHandleGoesDoesNotFireAfterwards) {
  const CancelCase& c = GetParam();
  int fired = 0;
  std::optional<int> fired_when_cancelled;
  std::unique_ptr<LoopDeadline> target;
  const auto cancel = [&] {
    if (!target)
      return;
    fired_when_cancelled = fired;
    target.reset();
  };
  LoopDeadline other;
  platform::PlatformTimer timer;
  if (c.canceller == Canceller::kAnotherDeadline)
    other = Loop().After(5ms, cancel);
  const auto on_target = [&] {
    ++fired;
    if (c.canceller == Canceller::kItself)
      cancel();
  };
  target = std::make_unique<LoopDeadline>(c.repeating ? Loop().Every(10ms, on_target)
                                                      : Loop().After(10ms, on_target));
  if (c.canceller == Canceller::kATimer)
    timer = platform::PlatformTimer(10ms, cancel);
  if (c.canceller == Canceller::kNobodyBeforeDue)
    cancel();
  // Everything is due before the loop looks.
  if (target) {
    ASSERT_TRUE(WaitUntilDue(*target));
  }
  if (timer.Running()) {
    ASSERT_TRUE(Loop().AwaitExpiry(timer.Id(), 30s));
  }
  ASSERT_TRUE(RunUntil([&] { return fired_when_cancelled.has_value(); }));
  timer.Stop();
  ASSERT_TRUE(RunPast(50ms));
  EXPECT_EQ(fired, *fired_when_cancelled);
  if (c.fires != kAsOftenAsDue) {
    EXPECT_EQ(fired, c.fires);
  }
  EXPECT_EQ(Loop().DeadlineCount(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadlineCancel,
    ::testing::Values(
        CancelCase{"OneShotBeforeDue", false, Canceller::kNobodyBeforeDue, 0},
        CancelCase{"OneShotByItself", false, Canceller::kItself, 1},
        CancelCase{"RepeatingByItself", true, Canceller::kItself, 1},
        CancelCase{"OneShotByAnEarlierDeadline", false, Canceller::kAnotherDeadline, 0},
        CancelCase{"RepeatingByAnEarlierDeadline", true, Canceller::kAnotherDeadline, 0},
        CancelCase{"RepeatingByATimer", true, Canceller::kATimer, kAsOftenAsDue}),
    [](const auto& info) { return std::string(info.param.name); });

struct WaitCase {
  const char* name;
  std::chrono::milliseconds delay;
  // Whether WaitForMessage sleeps in poll() before the deadline is due.
  bool polls;

  friend void PrintTo(const WaitCase& c, std::ostream* os) { *os << c.name; }
};

// With no source and no other timer than a rescue far off, WaitForMessage
// comes back with the deadline due: poll()'s timeout is the deadline's.
class DeadlineWait : public DeadlineTest, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(DeadlineWait, WaitForMessageReturnsWithTheDeadlineDue) {
  bool rescued = false;
  const platform::PlatformTimer rescue(10s, [&] { rescued = true; });
  int fired = 0;
  const LoopDeadline deadline = Loop().After(GetParam().delay, [&] { ++fired; });
  const Clock::time_point due = deadline.Due().value();
  const auto wake_ups = Loop().WakeUps();
  Loop().WaitForMessage();
  EXPECT_GE(Clock::now(), due);
  EXPECT_EQ(Loop().WakeUps() - wake_ups, GetParam().polls ? 1u : 0u);
  Loop().ProcessPending();
  EXPECT_EQ(fired, 1);
  EXPECT_FALSE(rescued) << "poll() slept until the rescue timer";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DeadlineWait,
    ::testing::Values(WaitCase{.name = "AlreadyDue", .delay = 0ms, .polls = false},
                      WaitCase{.name = "DueLater", .delay = 30ms, .polls = true}),
    [](const auto& info) { return std::string(info.param.name); });

// A deadline that is always due again (re-armed from its own callback) and a
// timer: the timer still gets its turn.
TEST_F(DeadlineTest, ABusyDeadlineDoesNotStarveATimer) {
  int deadline_runs = 0;
  LoopDeadline busy;
  std::function<void()> again = [&] {
    ++deadline_runs;
    busy = Loop().After(0ms, again);
  };
  busy = Loop().After(0ms, again);
  int ticks = 0;
  const platform::PlatformTimer timer(10ms, [&] { ++ticks; });
  EXPECT_TRUE(RunUntil([&] { return ticks >= 2; }));
  EXPECT_GT(deadline_runs, 0);
  busy.Cancel();
}

// With no descriptor to be had, deadlines of both kinds still fire, while a
// TTimer's start fails as the program reports it.
TEST_F(DeadlineTest, DeadlinesNeedNoDescriptor) {
  platform::TTimer timer(nullptr);
  timer.SetInterval(50);
  timer.SetOnTimer([](platform::TObject*) {});
  timer.SetEnabled(false);
  ASSERT_TRUE(RunPast(1ms));
  int once = 0;
  int repeated = 0;
  std::exception_ptr error;
  {
    const NoFreeDescriptors limit;
    ASSERT_TRUE(limit.Applied());
    const LoopDeadline one_shot = Loop().After(5ms, [&] { ++once; });
    const LoopDeadline repeating = Loop().Every(5ms, [&] { ++repeated; });
    EXPECT_TRUE(RunUntil([&] { return once == 1 && repeated >= 3; }));
    try {
      timer.SetEnabled(true);
    } catch (...) {
      error = std::current_exception();
    }
  }
  EXPECT_EQ(once, 1);
  ASSERT_TRUE(error) << "a timer started with no descriptor free";
  try {
    std::rethrow_exception(error);
  } catch (const platform::EOutOfResources& e) {
    EXPECT_STREQ(e.what(), "Not enough timers available");
  }
  EXPECT_FALSE(timer.Running());
}

}  // namespace
}  // namespace coretest
