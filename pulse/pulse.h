#pragma once

#include "pulse/argb.h"
#include "pulse/pulse_host.h"

namespace pulse {

inline constexpr int kTicksPerCycle = 6;
inline constexpr float kAlphaStep = 42.5f;
inline constexpr int kAlphaOffset = 64;
inline constexpr int kPulseRed = 0;
inline constexpr int kPulseGreen = 0;
inline constexpr int kPulseBlue = 0;
inline constexpr long double kGrowthPerStep = 0.2L;
inline constexpr long double kBaseScale = 1.0L;
inline constexpr long double kHorizontalOffset = 19.0L;
inline constexpr long double kVerticalOffset = 29.0L;

inline constexpr std::int32_t kHovered = 1;
inline constexpr std::int32_t kNotHovered = 0;

// Nearest integer, exact halves to the even neighbour.
long double RoundHalfEven(long double value);

// Alpha of the rectangle drawn when `ticks_done` ticks of the cycle are done.
int PulseAlpha(int ticks_done);

struct PulseRect {
  long double x, y;
  int width, height;
};

// The rectangle of step `step` (1 to 6) around a label, in screen coordinates.
PulseRect PulseRectangle(const PulseLabel& label, WindowPosition window, int step);

void PulseEnter(PulsePair& pair, PulseHost& host);
void PulseLeave(PulsePair& pair);
void PulseTick(PulsePair& pair, PulseHost& host);

}  // namespace pulse
