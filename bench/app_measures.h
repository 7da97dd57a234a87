#pragma once

// Order statistics of a set of samples, for the benchmarks' counters.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace appbench {

struct Summary {
  double median = 0, p99 = 0, min = 0, max = 0, mean = 0;
  std::size_t count = 0;
};

Summary Summarise(std::vector<double> samples);

// Sets name_median, name_p99, name_min, name_max (and the count once).
void Report(benchmark::State& state, const std::string& name, const Summary& summary,
            bool with_p99 = true);

}  // namespace appbench
