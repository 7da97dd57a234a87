#pragma once

// What the side-by-side tables make of their samples: medians, rates and the
// numbers they print.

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

}  // namespace appbench
