#pragma once

#include <cstdint>

#include "pulse/argb.h"

namespace pulse {

// What the pulse reads and writes of a label: its geometry in the window's
// client area and its tag, which holds the hover flag.
class PulseLabel {
 public:
  virtual ~PulseLabel() = default;
  virtual int Left() const = 0;
  virtual int Top() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual std::int32_t Tag() const = 0;
  virtual void SetTag(std::int32_t tag) = 0;
};

// What the pulse reads and writes of a timer: its tag, which holds the step
// counter, and whether it is enabled. Enabling goes through the host.
class PulseTimer {
 public:
  virtual ~PulseTimer() = default;
  virtual std::int32_t Tag() const = 0;
  virtual void SetTag(std::int32_t tag) = 0;
  virtual bool Enabled() const = 0;
};

struct PulsePair {
  PulseLabel& label;
  PulseTimer& timer;
};

struct WindowPosition {
  int left = 0;
  int top = 0;
};

// The window and the screen drawing, as the pulse sees them.
class PulseHost {
 public:
  virtual ~PulseHost() = default;
  virtual void SetPenColor(ARGB color) = 0;
  // Repaints the whole client area before returning.
  virtual void RepaintWindow() = 0;
  // Outer top-left corner on screen; the restored one while minimised.
  virtual WindowPosition GetWindowPosition() = 0;
  virtual void DrawRectangle(float x, float y, float width, float height) = 0;
  // Records the new value before starting a platform timer, so a failed start
  // (thrown) leaves Enabled() reading true.
  virtual void SetTimerEnabled(PulseTimer& timer, bool enabled) = 0;
  // Dispatches everything queued, never waits, raises no enter/leave.
  virtual void ProcessPendingEvents() = 0;
};

}  // namespace pulse
