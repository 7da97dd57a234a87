/*
 * Starts a system timer on EventLoop::Instance() and asks that loop, by id, for the time left.
 */
#include "platform/core/platform_timer.h"

#include <utility>

namespace platform {

// If StartTimer throws, no handle comes into being.
PlatformTimer::PlatformTimer(std::chrono::milliseconds interval, EventLoop::TimerCallback callback)
    : LoopHandle(EventLoop::Instance(),
                 EventLoop::Instance().StartTimer(interval, std::move(callback))) {}

std::optional<std::chrono::nanoseconds> PlatformTimer::TimeToNextExpiry() const {
  if (!Running())
    return std::nullopt;
  return HeldLoop()->TimeToNextExpiry(HeldId());
}

}  // namespace platform
