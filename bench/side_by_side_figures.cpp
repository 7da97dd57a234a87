/*
 * Turns raw samples and pairs of usage readings into the figures of the tables. NaN stands for a
 * missing figure throughout: Median skips it, Number prints it as "-" and AtMost gives no verdict
 * on it, so one failed run does not spoil a row.
 */
#include "bench/side_by_side_figures.h"

#include <cmath>
#include <cstdio>

#include "bench/app_measures.h"

namespace appbench {

double Ms(std::chrono::steady_clock::duration duration) {
  return std::chrono::duration<double, std::milli>(duration).count();
}

double Median(const std::vector<double>& values) {
  std::vector<double> finite;
  for (double value : values) {
    if (std::isfinite(value))
      finite.push_back(value);
  }
  return finite.empty() ? kNaN : Summarise(finite).median;
}

double WakeUpsPerSecond(const ProcessUsage& before, const ProcessUsage& after, double seconds) {
  return static_cast<double>(after.context_switches - before.context_switches) / seconds;
}

double CpuPercent(const ProcessUsage& before, const ProcessUsage& after, double seconds) {
  return 100.0 * static_cast<double>(after.cpu_ns - before.cpu_ns) / (seconds * 1e9);
}

std::string Number(double value) {
  if (!std::isfinite(value))
    return "-";
  char text[32];
  // For example 0.04217 becomes 0.0422 and 127.96 becomes 128.0.
  std::snprintf(text, sizeof text, std::fabs(value) >= 100 ? "%.1f" : "%.3g", value);
  return text;
}

std::optional<bool> AtMost(double value, double limit) {
  // Without this a NaN would compare false and look like a goal not met.
  if (!std::isfinite(value) || !std::isfinite(limit))
    return std::nullopt;
  return value <= limit;
}

}  // namespace appbench
