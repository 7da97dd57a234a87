#include "platform/core/platform_timer.h"

#include <utility>

namespace platform {

PlatformTimer::PlatformTimer(std::chrono::milliseconds interval, EventLoop::TimerCallback callback)
    : id_(EventLoop::Instance().StartTimer(interval, std::move(callback))) {}

PlatformTimer::PlatformTimer(PlatformTimer&& other) noexcept : id_(std::exchange(other.id_, 0)) {}

PlatformTimer& PlatformTimer::operator=(PlatformTimer&& other) noexcept {
  if (this != &other) {
    Stop();
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void PlatformTimer::Stop() {
  if (id_ != 0)
    EventLoop::Instance().StopTimer(std::exchange(id_, 0));
}

std::optional<std::chrono::nanoseconds> PlatformTimer::TimeToNextExpiry() const {
  if (id_ == 0)
    return std::nullopt;
  return EventLoop::Instance().TimeToNextExpiry(id_);
}

}  // namespace platform
