#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

namespace platform {

class EventLoop;

// A deadline the loop keeps itself (EventLoop::After, EventLoop::Every): it
// needs no descriptor, so arming one never fails. Destroying or reassigning
// the handle cancels it, also from inside a callback; an empty handle holds
// nothing.
class LoopDeadline {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  LoopDeadline() = default;
  ~LoopDeadline() { Cancel(); }
  LoopDeadline(LoopDeadline&& other) noexcept;
  LoopDeadline& operator=(LoopDeadline&& other) noexcept;
  LoopDeadline(const LoopDeadline&) = delete;
  LoopDeadline& operator=(const LoopDeadline&) = delete;

  void Cancel();
  // Armed: a one-shot deadline that has not fired yet, or a repeating one.
  bool Pending() const { return Due().has_value(); }
  // When it fires next, on the loop's clock.
  std::optional<TimePoint> Due() const;

 private:
  friend class EventLoop;
  LoopDeadline(EventLoop& loop, std::uint64_t id) : loop_(&loop), id_(id) {}

  EventLoop* loop_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace platform
