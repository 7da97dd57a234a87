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
// closed again before the server stops.
class CoreTest : public ::testing::Test {
 protected:
  explicit CoreTest(bool window_manager = false)
      : session_({.dpi = 96, .window_manager = window_manager}) {
    session_.ExportDisplay();
  }
  ~CoreTest() override { platform::CloseXDisplay(); }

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
