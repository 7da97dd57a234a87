#pragma once

#include "platform/component.h"

namespace platform {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  // The new value is recorded first, so a failed start leaves Enabled()
  // true. Enabling a running timer keeps its phase; enabling a stopped one
  // starts a fresh period.
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_ms_; }
  void SetInterval(unsigned milliseconds);

  TNotifyEvent OnTimer;

  void Loaded() override;

 private:
  void UpdateTimer();
  void StopPlatformTimer();

  bool enabled_ = true;
  unsigned interval_ms_ = 1000;
  std::uint64_t timer_id_ = 0;
  bool running_ = false;
};

}  // namespace platform
