#pragma once

#include <cstdint>

#include "platform/core/component.h"
#include "platform/core/platform_timer.h"

namespace platform {

// Raises OnTimer every Interval milliseconds while it runs. It runs only when
// Enabled, Interval > 0 and OnTimer is assigned, and not while its owner is
// loading (it starts in Loaded()). Ticks that pile up while the program is
// busy are raised once.
//
// OnTimer is a plain field: assigning it directly takes effect at the next
// Loaded(), SetEnabled() or SetInterval() that changes something. The form
// loader binds events while loading, so Loaded() picks them up; elsewhere use
// SetOnTimer(), which applies at once.
class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* owner);
  ~TTimer() override;

  bool Enabled() const { return enabled_; }
  // The new value is recorded first, so a failed start leaves Enabled()
  // true. Enabling a running timer keeps its phase; enabling a stopped one
  // starts a fresh period. Throws EOutOfResources("Not enough timers
  // available") when the system has no timer to give.
  void SetEnabled(bool enabled);
  unsigned Interval() const { return interval_ms_; }
  // A running timer starts a fresh period with the new interval.
  void SetInterval(unsigned milliseconds);

  TNotifyEvent OnTimer;
  void SetOnTimer(TNotifyEvent handler);

  void Loaded() override;

  // Whether a platform timer is ticking now, and which (0 for none).
  bool Running() const { return timer_.Running(); }
  std::uint64_t PlatformTimerId() const { return timer_.Id(); }

 private:
  void UpdateTimer();
  void Tick();

  bool enabled_ = true;
  unsigned interval_ms_ = 1000;
  PlatformTimer timer_;
};

}  // namespace platform
