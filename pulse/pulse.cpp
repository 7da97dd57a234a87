#include "pulse/pulse.h"

#include <algorithm>
#include <cmath>

namespace pulse {

long double RoundHalfEven(long double value) {
  const long double lower = std::floor(value);
  const long double fraction = value - lower;
  if (fraction < 0.5L)
    return lower;
  if (fraction > 0.5L)
    return lower + 1.0L;
  return std::fmod(lower, 2.0L) == 0.0L ? lower : lower + 1.0L;
}

int PulseAlpha(int ticks_done) {
  const long double ramp = static_cast<long double>(kTicksPerCycle - ticks_done) * kAlphaStep;
  const int alpha = static_cast<int>(RoundHalfEven(ramp)) - kAlphaOffset;
  // The ramp runs below zero on the sixth tick (-22). That rectangle is wiped
  // by the end-of-cycle repaint in the same tick, but only on the client area;
  // drawing it fully transparent is the fade's natural end and leaves nothing
  // behind on the frame or beyond the window either.
  return std::max(alpha, 0);
}

PulseRect PulseRectangle(const PulseLabel& label, WindowPosition window, int step) {
  const long double scale = static_cast<long double>(step) * kGrowthPerStep + kBaseScale;
  const int width = static_cast<int>(RoundHalfEven(scale * label.Width()));
  const int height = static_cast<int>(RoundHalfEven(scale * label.Height()));
  const int left = label.Left() + window.left;
  const int top = label.Top() + window.top;
  return PulseRect{
      .x = static_cast<long double>(left) - static_cast<long double>(width) / 2 + kHorizontalOffset,
      .y = static_cast<long double>(top) - static_cast<long double>(height) / 2 + kVerticalOffset,
      .width = width,
      .height = height,
  };
}

void PulseEnter(PulsePair& pair, PulseHost& host) {
  pair.label.SetTag(kHovered);
  host.SetTimerEnabled(pair.timer, true);
}

void PulseLeave(PulsePair& pair) {
  pair.label.SetTag(kNotHovered);
}

// Every state change comes before ProcessPendingEvents, so a tick nested in
// it (the other pair's, or this one's) finds the counter and timer settled.
void PulseTick(PulsePair& pair, PulseHost& host) {
  const int ticks_done = pair.timer.Tag();
  host.SetPenColor(MakeColor(PulseAlpha(ticks_done), kPulseRed, kPulseGreen, kPulseBlue));
  host.RepaintWindow();
  pair.timer.SetTag(pair.timer.Tag() + 1);
  const int step = pair.timer.Tag();
  const PulseRect rect = PulseRectangle(pair.label, host.GetWindowPosition(), step);
  host.DrawRectangle(static_cast<float>(rect.x), static_cast<float>(rect.y),
                     static_cast<float>(rect.width), static_cast<float>(rect.height));
  if (pair.timer.Tag() == kTicksPerCycle) {
    pair.timer.SetTag(0);
    host.SetTimerEnabled(pair.timer, pair.label.Tag() == kHovered);
    host.RepaintWindow();
  }
  host.ProcessPendingEvents();
}

}  // namespace pulse
