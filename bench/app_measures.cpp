/*
 * Reduces samples to their median, 99th percentile, extremes and mean, and publishes all but the
 * mean as benchmark counters under a common name prefix.
 */
#include "bench/app_measures.h"

#include <algorithm>
#include <cmath>
#include <numeric>

namespace appbench {

Summary Summarise(std::vector<double> samples) {
  Summary s;
  // The steps below need at least one sample; an empty set returns zeros.
  if (samples.empty())
    return s;
  std::sort(samples.begin(), samples.end());
  const auto at = [&](double fraction) {
    // Nearest rank: 150 samples give 148.5, rounded up to rank 149, index 148. With 15 samples the
    // result is the maximum.
    const auto index = static_cast<std::size_t>(std::ceil(fraction * samples.size())) - 1;
    return samples[std::min(index, samples.size() - 1)];
  };
  const std::size_t n = samples.size();
  s.median = n % 2 == 1 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
  s.p99 = at(0.99);
  s.min = samples.front();
  s.max = samples.back();
  s.mean = std::accumulate(samples.begin(), samples.end(), 0.0) / static_cast<double>(n);
  s.count = n;
  return s;
}

void Report(benchmark::State& state, const std::string& name, const Summary& summary,
            bool with_p99) {
  state.counters[name + "_median"] = summary.median;
  if (with_p99)
    state.counters[name + "_p99"] = summary.p99;
  state.counters[name + "_min"] = summary.min;
  state.counters[name + "_max"] = summary.max;
  state.counters[name + "_n"] = static_cast<double>(summary.count);
}

}  // namespace appbench
