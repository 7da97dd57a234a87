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

  // Waits, without dispatching, until each of the timers has an expiry
  // waiting, so that all are due; false when one never has. The loop is not
  // asked meanwhile, so the expiries pile up.
  [[nodiscard]] bool WaitUntilExpired(std::initializer_list<platform::EventLoop::TimerId> ids) {
    for (const auto id : ids) {
      if (!Loop().AwaitExpiry(id, 30s))
        return false;
    }
    return true;
  }

  // Waits, without dispatching, until the deadline is due, as the loop
  // itself would; false when it never is. What is due meanwhile piles up.
  [[nodiscard]] bool WaitUntilDue(const platform::LoopDeadline& deadline) {
    return Loop().AwaitDue(deadline, 30s);
  }
  // Waits, without dispatching, until `delay` from now has gone by, through a
  // deadline of the test's own that falls due then.
  [[nodiscard]] bool WaitUntilDueIn(platform::EventLoop::Clock::duration delay) {
    const platform::LoopDeadline marker = Loop().After(delay, [] {});
    return WaitUntilDue(marker);
  }

  Watchdog watchdog_{120s};
};

}  // namespace coretest
