/*
 * Keeps one PlatformTimer in step with the enabled flag, interval and handler: setters and
 * Loaded() end in UpdateTimer(), which stops the timer and starts another if the conditions hold.
 */
#include "platform/core/timer.h"

#include <chrono>

namespace platform {

TTimer::TTimer(TComponent* owner) : TComponent(owner) {}

TTimer::~TTimer() = default;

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
  // Stopped first, so a start that throws leaves no timer running.
  timer_.Stop();
  if (!enabled_ || interval_ms_ == 0 || !OnTimer || Loading())
    return;
  timer_ = PlatformTimer(std::chrono::milliseconds(interval_ms_), [this] { Tick(); });
}

// A copy runs, so a handler may reassign OnTimer or destroy this timer.
void TTimer::Tick() {
  const TNotifyEvent handler = OnTimer;
  // OnTimer may have been cleared directly since the start.
  if (handler)
    handler(this);
}

}  // namespace platform
