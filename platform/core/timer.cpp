#include "platform/core/timer.h"

#include <chrono>

#include "platform/core/event_loop.h"

namespace platform {

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() {
  StopPlatformTimer();
}

void TTimer::SetEnabled(bool enabled) {
  if (enabled == enabled_)
    return;
  enabled_ = enabled;
  UpdateTimer();
}

void TTimer::SetInterval(unsigned milliseconds) {
  if (milliseconds == interval_ms_)
    return;
  interval_ms_ = milliseconds;
  UpdateTimer();
}

void TTimer::SetOnTimer(TNotifyEvent handler) {
  OnTimer = std::move(handler);
  UpdateTimer();
}

void TTimer::Loaded() {
  TComponent::Loaded();
  UpdateTimer();
}

void TTimer::UpdateTimer() {
  StopPlatformTimer();
  if (!enabled_ || interval_ms_ == 0 || !OnTimer || Loading())
    return;
  timer_id_ =
      EventLoop::Instance().StartTimer(std::chrono::milliseconds(interval_ms_), [this] { Tick(); });
  running_ = true;
}

void TTimer::StopPlatformTimer() {
  if (!running_)
    return;
  EventLoop::Instance().StopTimer(timer_id_);
  timer_id_ = 0;
  running_ = false;
}

// A copy runs, so a handler may reassign OnTimer or destroy this timer.
void TTimer::Tick() {
  const TNotifyEvent handler = OnTimer;
  if (handler)
    handler(this);
}

}  // namespace platform
