// How closely the pulse timer keeps its 128 ms period, and what the event
// loop's basic operations cost, on a private X server.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <vector>

#include "platform/core/event_loop.h"
#include "platform/core/timer.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"
#include "tests/support/x_session.h"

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

// A client message sent to our own window, waited for and dispatched: the
// round trip through the server plus the loop's dispatch.
void BM_EventRoundTrip(benchmark::State& state) {
  auto& loop = platform::EventLoop::Instance();
  Display* display = platform::XDisplay();
  const ::Window window = XCreateSimpleWindow(display, platform::XRoot(), 0, 0, 1, 1, 0, 0, 0);
  int dispatched = 0;
  platform::SetWindowHandler(window, [&](XEvent&) { ++dispatched; });
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = platform::XAtom("_HOVERPULSE_BENCH");
  event.xclient.format = 32;
  for (auto _ : state) {
    XSendEvent(display, window, False, NoEventMask, &event);
    const int before = dispatched;
    while (dispatched == before) {
      if (!loop.DispatchOne())
        loop.WaitForMessage();
    }
  }
  platform::RemoveWindowHandler(window);
  XDestroyWindow(display, window);
  XSync(display, False);
}
BENCHMARK(BM_EventRoundTrip);

}  // namespace

int main(int argc, char** argv) {
  testsupport::XSession session({.dpi = 96, .window_manager = false});
  session.ExportDisplay();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::CloseXDisplay();
  return 0;
}
