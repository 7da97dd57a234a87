#pragma once

#include <chrono>
#include <optional>

#include "platform/core/event_loop.h"

namespace platform {

// A periodic timer of the system's (a descriptor of its own), stopped when
// the handle goes, also from inside its own callback. Only TTimer holds one:
// everything else inside the program waits on a LoopDeadline, which cannot
// run out.
class PlatformTimer {
 public:
  PlatformTimer() = default;
  // Throws EOutOfResources("Not enough timers available") when the system
  // cannot give one.
  PlatformTimer(std::chrono::milliseconds interval, EventLoop::TimerCallback callback);
  ~PlatformTimer() { Stop(); }
  PlatformTimer(PlatformTimer&& other) noexcept;
  PlatformTimer& operator=(PlatformTimer&& other) noexcept;
  PlatformTimer(const PlatformTimer&) = delete;
  PlatformTimer& operator=(const PlatformTimer&) = delete;

  void Stop();
  bool Running() const { return id_ != 0; }
  // The loop's id for it, 0 when stopped.
  EventLoop::TimerId Id() const { return id_; }
  std::optional<std::chrono::nanoseconds> TimeToNextExpiry() const;

 private:
  EventLoop::TimerId id_ = 0;
};

}  // namespace platform
