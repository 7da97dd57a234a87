#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "platform/core/loop_handle.h"

namespace platform {

// A deadline the loop keeps itself (EventLoop::After, EventLoop::Every): it
// needs no descriptor, so arming one never fails. Destroying or reassigning
// the handle cancels it, also from inside a callback.
class LoopDeadline : public LoopHandle<LoopDeadline> {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  LoopDeadline() = default;

  // Armed: a one-shot deadline that has not fired yet, or a repeating one.
  bool Pending() const { return Due().has_value(); }
  // When it fires next, on the loop's clock.
  std::optional<TimePoint> Due() const;

 private:
  friend class EventLoop;
  friend class LoopHandle<LoopDeadline>;
  LoopDeadline(EventLoop& loop, std::uint64_t id) : LoopHandle(loop, id) {}
  static void End(EventLoop& loop, std::uint64_t id);
};

}  // namespace platform
