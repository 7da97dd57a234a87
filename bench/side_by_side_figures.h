#pragma once

// What the side-by-side tables make of their samples: medians, rates and the
// numbers they print.

#include <algorithm>
#include <chrono>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "bench/process_usage.h"

namespace appbench {

inline constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

double Ms(std::chrono::steady_clock::duration duration);
// Of the finite samples; NaN where there are none.
double Median(const std::vector<double>& values);
// Between two readings of one process `seconds` apart.
double WakeUpsPerSecond(const ProcessUsage& before, const ProcessUsage& after, double seconds);
double CpuPercent(const ProcessUsage& before, const ProcessUsage& after, double seconds);
// Three significant figures, one decimal from 100 up; "-" for NaN.
std::string Number(double value);
// Whether a goal holds; nullopt where either figure is missing.
std::optional<bool> AtMost(double value, double limit);

// Where the pointer goes when, to keep both labels' timers running: to the
// other label just after each label starts a cycle, so that it is back on
// each label for its sixth tick; `cycles` whole cycles from the two timers'
// first steps, and one move more that closes the last.
template <typename Point>
struct Move {
  std::chrono::steady_clock::time_point at;
  Point to;
};

template <typename Point>
std::vector<Move<Point>> MovePlan(std::chrono::steady_clock::time_point label1_step1,
                                  std::chrono::steady_clock::time_point label2_step1, int cycles,
                                  std::chrono::steady_clock::duration cycle, Point label1,
                                  Point label2) {
  constexpr auto kAfterTick = std::chrono::milliseconds(15);
  std::vector<Move<Point>> moves;
  for (int k = 0; k <= cycles; ++k) {
    moves.push_back({label1_step1 + cycle * k + kAfterTick, label2});
    if (k < cycles)
      moves.push_back({label2_step1 + cycle * (k + 1) + kAfterTick, label1});
  }
  std::sort(moves.begin(), moves.end(), [](const auto& a, const auto& b) { return a.at < b.at; });
  return moves;
}

}  // namespace appbench
