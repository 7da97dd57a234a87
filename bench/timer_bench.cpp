// How closely the pulse timer keeps its 128 ms period, and what the event
// loop's basic operations cost: the loop alone, with no window system.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/core/event_loop.h"
#include "platform/core/timer.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;

constexpr unsigned kPulseIntervalMs = 128;
constexpr int kTicks = 300;

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

double Percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<std::size_t>(fraction * static_cast<double>(values.size() - 1));
  return values[index];
}

// Runs one TTimer for kTicks ticks through the real loop (Run, with an idle
// step as the program has) and reports how far each tick-to-tick interval is
// from the nominal period.
void BM_PulseTimerPeriod(benchmark::State& state) {
  auto& loop = platform::EventLoop::Instance();
  for (auto _ : state) {
    std::vector<Clock::time_point> ticks;
    ticks.reserve(kTicks + 1);
    platform::TTimer timer(nullptr);
    timer.SetEnabled(false);
    timer.SetInterval(kPulseIntervalMs);
    timer.SetOnTimer([&](platform::TObject*) {
      ticks.push_back(Clock::now());
      if (ticks.size() > kTicks)
        loop.RequestQuit();
    });
    const auto wake_ups_before = loop.WakeUps();
    const auto start = Clock::now();
    timer.SetEnabled(true);
    loop.ClearQuit();
    loop.Run([] {});
    timer.SetEnabled(false);

    const double nominal = kPulseIntervalMs * 1000.0;
    std::vector<double> errors;
    std::vector<double> jitter;
    for (std::size_t i = 1; i < ticks.size(); ++i) {
      const double interval = Microseconds(ticks[i] - ticks[i - 1]);
      errors.push_back(interval - nominal);
      jitter.push_back(std::abs(interval - nominal));
    }
    double sum = 0;
    for (double e : errors)
      sum += e;
    state.counters["mean_error_us"] = sum / static_cast<double>(errors.size());
    state.counters["p99_jitter_us"] = Percentile(jitter, 0.99);
    state.counters["max_jitter_us"] = Percentile(jitter, 1.0);
    // Lateness of the last tick against the ideal schedule from the start.
    state.counters["drift_us"] =
        Microseconds(ticks.back() - start) - nominal * static_cast<double>(ticks.size());
    state.counters["wake_ups_per_tick"] =
        static_cast<double>(loop.WakeUps() - wake_ups_before) / static_cast<double>(ticks.size());
  }
}
BENCHMARK(BM_PulseTimerPeriod)->Iterations(1)->Unit(benchmark::kSecond);

// Starting and stopping a platform timer, as each enable and disable does.
void BM_TimerStartStop(benchmark::State& state) {
  auto& loop = platform::EventLoop::Instance();
  for (auto _ : state) {
    const auto id = loop.StartTimer(std::chrono::milliseconds(kPulseIntervalMs), [] {});
    loop.StopTimer(id);
  }
}
BENCHMARK(BM_TimerStartStop);

// A call deferred and run by the loop, as the compositor overlay defers the
// erase that follows a repaint.
void BM_DeferredCall(benchmark::State& state) {
  auto& loop = platform::EventLoop::Instance();
  int ran = 0;
  for (auto _ : state) {
    const auto call = loop.Defer([&] { ++ran; });
    loop.DispatchOne();
  }
  if (ran != static_cast<int>(state.iterations()))
    state.SkipWithError("a deferred call did not run");
}
BENCHMARK(BM_DeferredCall);

}  // namespace

BENCHMARK_MAIN();
