#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <thread>
#include <vector>

#include "platform/core/event_loop.h"

namespace coretest {

using namespace std::chrono_literals;

// Ends the test process with a line naming the test, should the test still
// run after `limit`: a wait that nothing else bounds would hold up the whole
// run until ctest's own limit, and say nothing of where it hung.
class Watchdog {
 public:
  explicit Watchdog(std::chrono::seconds limit) {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::snprintf(Message(), kMessageSize, "%s.%s still running after %lld s: ended\n",
                  test != nullptr ? test->test_suite_name() : "?",
                  test != nullptr ? test->name() : "?", static_cast<long long>(limit.count()));
    std::signal(SIGALRM, [](int) {
      [[maybe_unused]] const ssize_t written =
          write(STDERR_FILENO, Message(), std::strlen(Message()));
      _exit(1);
    });
    alarm(static_cast<unsigned>(limit.count()));
  }
  ~Watchdog() { alarm(0); }
  Watchdog(const Watchdog&) = delete;
  Watchdog& operator=(const Watchdog&) = delete;

 private:
  static constexpr std::size_t kMessageSize = 512;
  static char* Message() {
    static char message[kMessageSize];
    return message;
  }
};

// The program's event loop, with no window system. The loop outlives each
// test, so what a test leaves in it is cleared, for the tests after it in the
// same process.
class LoopTest : public ::testing::Test {
 protected:
  ~LoopTest() override {
    Loop().ClearQuit();
    Loop().SetExceptionHandler(nullptr);
    EXPECT_EQ(Loop().TimerCount(), 0u) << "a timer outlived the test";
    EXPECT_EQ(Loop().DeadlineCount(), 0u) << "a deadline outlived the test";
  }

  platform::EventLoop& Loop() { return platform::EventLoop::Instance(); }

  // Dispatches (sleeping in between) until `done` holds; false when it still
  // does not after `limit`. The limit is a deadline of the loop's, so this
  // opens no descriptor.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    bool expired = false;
    const platform::LoopDeadline guard = Loop().After(limit, [&] { expired = true; });
    Loop().RunModal([&] { return done() || expired; });
    return done();
  }

  // Runs the loop as the program does; should nothing end it within `limit`,
  // the test fails and the loop is ended.
  void RunToQuit(const std::function<void()>& idle, std::chrono::milliseconds limit = 10s) {
    bool expired = false;
    const auto guard = Loop().StartTimer(limit, [&] {
      expired = true;
      Loop().RequestQuit();
    });
    Loop().Run(idle);
    Loop().StopTimer(guard);
    EXPECT_FALSE(expired) << "nothing ended the loop within " << limit.count() << " ms";
  }

  // Waits, without dispatching, until `condition` holds; false when it
  // still does not after `limit`. For what must pile up while the loop is
  // not asked (expiries waiting for a dispatch).
  static bool WaitWithoutDispatching(const std::function<bool()>& condition,
                                     std::chrono::milliseconds limit = 30s) {
    const auto give_up = platform::EventLoop::Clock::now() + limit;
    while (!condition()) {
      if (platform::EventLoop::Clock::now() > give_up)
        return false;
      std::this_thread::sleep_for(1ms);  // how often it looks, not what it waits for
    }
    return true;
  }

  // Waits until each running timer's own schedule has moved on past the
  // expiry it showed when asked, so that all are due; false when one never
  // does. The loop is not asked meanwhile, so the expiries pile up.
  [[nodiscard]] bool WaitUntilExpired(std::initializer_list<platform::EventLoop::TimerId> ids) {
    std::vector<Expiry> next;
    for (const auto id : ids)
      next.push_back(NextExpiry(id));
    return WaitWithoutDispatching([&] {
      auto before = next.begin();
      for (const auto id : ids) {
        if (NextExpiry(id).earliest <= (before++)->latest)
          return false;
      }
      return true;
    });
  }

  // When a running timer expires next, by the loop's clock (the monotonic
  // clock its timerfd runs on): no sooner than `earliest`, no later than
  // `latest`, read again while a preemption makes the two more than 1 ms apart.
  struct Expiry {
    platform::EventLoop::Clock::time_point earliest;
    platform::EventLoop::Clock::time_point latest;
  };
  Expiry NextExpiry(platform::EventLoop::TimerId id) {
    using Clock = platform::EventLoop::Clock;
    Expiry expiry;
    do {
      const auto before = Clock::now();
      const auto left = Loop().TimeToNextExpiry(id);
      const auto after = Clock::now();
      EXPECT_TRUE(left.has_value()) << "timer " << id << " is not running";
      const auto to_go = left.value_or(std::chrono::nanoseconds::zero());
      expiry = {before + to_go, after + to_go};
    } while (expiry.latest - expiry.earliest > 1ms);
    return expiry;
  }

  Watchdog watchdog_{120s};
};

}  // namespace coretest
