#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <optional>

#include "platform/event_loop.h"
#include "platform/x_connection.h"
#include "tests/support/x_session.h"

namespace coretest {

using namespace std::chrono_literals;

// A private X server for the program's connection (platform::XDisplay()),
// closed again before the server stops. The loop outlives each test, so what
// a test leaves in it is cleared, for the tests after it in the same process.
class CoreTest : public ::testing::Test {
 protected:
  explicit CoreTest(bool window_manager = false)
      : session_({.dpi = 96, .window_manager = window_manager}) {
    session_.ExportDisplay();
  }
  ~CoreTest() override {
    Loop().ClearQuit();
    Loop().SetExceptionHandler(nullptr);
    Loop().SetEventFilter(nullptr);
    EXPECT_EQ(Loop().TimerCount(), 0u) << "a timer outlived the test";
    platform::CloseXDisplay();
  }

  platform::EventLoop& Loop() { return platform::EventLoop::Instance(); }

  // Dispatches (sleeping in between) until `done` holds; false when it still
  // does not after `limit`.
  bool RunUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
    bool expired = false;
    const auto guard = Loop().StartTimer(limit, [&] { expired = true; });
    Loop().RunModal([&] { return done() || expired; });
    Loop().StopTimer(guard);
    return done();
  }

  testsupport::XSession session_;
};

}  // namespace coretest
