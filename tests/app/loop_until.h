#pragma once

// The program's loop run by a test that drives the program itself: no idle
// step, so no pointer crossing is raised but the ones the test makes.

#include <chrono>
#include <functional>

#include "platform/core/event_loop.h"
#include "platform/core/loop_deadline.h"

namespace e2e {

// Dispatches until `done` holds or `timeout` passes; false when it never held.
inline bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  platform::EventLoop& loop = platform::EventLoop::Instance();
  // Wakes the loop now and then, so that `done` is looked at while nothing
  // arrives; a deadline of the loop's own needs no descriptor.
  const platform::LoopDeadline waker = loop.Every(std::chrono::milliseconds(5), [] {});
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool reached = false;
  while (!(reached = done()) && std::chrono::steady_clock::now() < deadline) {
    if (!loop.DispatchOne())
      loop.WaitForMessage();
  }
  return reached;
}

}  // namespace e2e
