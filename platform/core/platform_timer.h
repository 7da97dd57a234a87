#pragma once

#include <chrono>
#include <optional>

#include "platform/core/event_loop.h"
#include "platform/core/loop_handle.h"

namespace platform {

// A periodic timer of the system's (a descriptor of its own), stopped when
// the handle goes, also from inside its own callback. Only TTimer holds one:
// everything else inside the program waits on a LoopDeadline, which cannot
// run out.
class PlatformTimer : public LoopHandle<PlatformTimer> {
 public:
  PlatformTimer() = default;
  // Throws EOutOfResources("Not enough timers available") when the system
  // cannot give one.
  PlatformTimer(std::chrono::milliseconds interval, EventLoop::TimerCallback callback);

  void Stop() { Cancel(); }
  bool Running() const { return HeldLoop() != nullptr; }
  // The loop's id for it, 0 when stopped.
  EventLoop::TimerId Id() const { return HeldId(); }
  std::optional<std::chrono::nanoseconds> TimeToNextExpiry() const;

 private:
  friend class LoopHandle<PlatformTimer>;
  static void End(EventLoop& loop, EventLoop::TimerId id) { loop.StopTimer(id); }
};

}  // namespace platform
