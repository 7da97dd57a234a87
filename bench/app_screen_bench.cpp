// The real executable on a private X server with a window manager, watched
// from outside: the tick period as the screen shows it (captures of the
// label areas, polled as fast as the server answers), start-up to the first
// painted frame, peak memory, wake-ups and CPU time from /proc.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <functional>
#include <thread>

#include "bench/app_measures.h"
#include "tests/app/app_session.h"
#include "tests/faults/program_state.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::AppSession;
using e2e::PulseObserver;
using e2e::Seen;

constexpr double kPeriodMs = 128;

double Ms(Clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

int StepOf(Seen seen) {
  return seen >= Seen::kStep1 && seen <= Seen::kStep5 ? static_cast<int>(seen) : 0;
}

// Watches one label and notes the moment each of its steps first shows.
class TickWatch {
 public:
  TickWatch(AppSession& app, e2e::Point label) {
    const e2e::Point client = app.ClientOrigin();
    observer_ = std::make_unique<PulseObserver>(
        app.X(), [client] { return client; }, e2e::Watch{label});
  }
  void TakeReference() { observer_->TakeReference(); }

  // Returns the step now shown (0 for none).
  int Poll() {
    const Seen seen = observer_->Look();
    const auto now = Clock::now();
    if (seen == Seen::kOther)
      return last_;
    const int step = StepOf(seen);
    if (step != 0 && step != last_)
      ticks_.push_back({now, step});
    last_ = step;
    ++polls_;
    return step;
  }

  // Intervals between consecutive steps of one cycle: one period each.
  std::vector<double> Periods() const {
    std::vector<double> periods;
    for (std::size_t i = 1; i < ticks_.size(); ++i) {
      if (ticks_[i].step == ticks_[i - 1].step + 1)
        periods.push_back(Ms(ticks_[i].at - ticks_[i - 1].at));
    }
    return periods;
  }
  std::size_t Polls() const { return polls_; }

 private:
  struct Tick {
    Clock::time_point at;
    int step;
  };
  std::unique_ptr<PulseObserver> observer_;
  std::vector<Tick> ticks_;
  int last_ = 0;
  std::size_t polls_ = 0;
};

// CPU share of one core and context switches per second, window by window
// and over all the windows together (the clock ticks of /proc are coarse).
class Usage {
 public:
  explicit Usage(pid_t pid) : pid_(pid) {}

  void Measure(const std::function<void()>& run) {
    const auto before = faults::ReadCounters(pid_);
    const auto start = Clock::now();
    run();
    const double seconds = Ms(Clock::now() - start) / 1000;
    const auto after = faults::ReadCounters(pid_);
    if (!before || !after)
      return;
    const double cpu_seconds = static_cast<double>(after->cpu_ticks - before->cpu_ticks) /
                               static_cast<double>(faults::ClockTicksPerSecond());
    const auto switches = static_cast<double>(after->context_switches - before->context_switches);
    cpu_.push_back(100 * cpu_seconds / seconds);
    wake_ups_.push_back(switches / seconds);
    total_seconds_ += seconds;
    total_cpu_seconds_ += cpu_seconds;
  }

  void Report(benchmark::State& state) const {
    appbench::Report(state, "cpu_percent", appbench::Summarise(cpu_), false);
    appbench::Report(state, "wakeups_per_s", appbench::Summarise(wake_ups_), false);
    state.counters["cpu_percent_overall"] = 100 * total_cpu_seconds_ / total_seconds_;
  }

 private:
  pid_t pid_;
  std::vector<double> cpu_, wake_ups_;
  double total_seconds_ = 0, total_cpu_seconds_ = 0;
};

void ReportPeriods(benchmark::State& state, const std::vector<double>& periods) {
  std::vector<double> deviations;
  double sum = 0;
  for (double p : periods) {
    deviations.push_back(std::abs(p - kPeriodMs));
    sum += p;
  }
  const double mean = periods.empty() ? 0 : sum / static_cast<double>(periods.size());
  state.counters["mean_error_ms"] = mean - kPeriodMs;
  appbench::Report(state, "jitter_ms", appbench::Summarise(deviations));
  state.SetIterationTime(mean / 1000);
}

AppSession& Session() {
  static AppSession* session = nullptr;
  if (session == nullptr)
    session = new AppSession();
  return *session;
}

void Settle(AppSession& app, std::vector<TickWatch*> watches) {
  app.HoverNothing();
  std::this_thread::sleep_for(1200ms);
  for (TickWatch* watch : watches)
    watch->TakeReference();
}

constexpr auto kWindow = 5s;
constexpr int kPulseWindows = 4;
constexpr int kIdleWindows = 3;

// The pointer rests on Label1 the whole time.
void BM_PeriodOneLabel(benchmark::State& state) {
  AppSession& app = Session();
  TickWatch label1(app, e2e::kLabel1);
  for (auto _ : state) {
    Settle(app, {&label1});
    app.HoverLabel(e2e::kLabel1);
    Usage usage(app.Program().Pid());
    for (int w = 0; w < kPulseWindows; ++w) {
      usage.Measure([&] {
        const auto end = Clock::now() + kWindow;
        while (Clock::now() < end)
          label1.Poll();
      });
    }
    ReportPeriods(state, label1.Periods());
    usage.Report(state);
    state.counters["poll_us"] =
        Ms(kWindow * kPulseWindows) * 1000 / static_cast<double>(label1.Polls());
  }
}
BENCHMARK(BM_PeriodOneLabel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// Both timers kept running: the pointer goes to the other label each time
// a label starts a cycle, so it is back on each label for its sixth tick.
void BM_PeriodBothLabels(benchmark::State& state) {
  AppSession& app = Session();
  TickWatch label1(app, e2e::kLabel1);
  TickWatch label2(app, e2e::kLabel2);
  for (auto _ : state) {
    Settle(app, {&label1, &label2});
    app.HoverLabel(e2e::kLabel1);
    while (label1.Poll() != 3) {
    }
    std::this_thread::sleep_for(60ms);
    app.HoverLabel(e2e::kLabel2);
    while (label2.Poll() != 1) {
    }
    app.HoverLabel(e2e::kLabel1);
    int last1 = 0, last2 = 1;
    Usage usage(app.Program().Pid());
    for (int w = 0; w < kPulseWindows; ++w) {
      usage.Measure([&] {
        const auto end = Clock::now() + kWindow;
        while (Clock::now() < end) {
          const int step1 = label1.Poll();
          const int step2 = label2.Poll();
          if (step1 == 1 && last1 != 1)
            app.HoverLabel(e2e::kLabel2);
          if (step2 == 1 && last2 != 1)
            app.HoverLabel(e2e::kLabel1);
          last1 = step1 == 0 ? last1 : step1;
          last2 = step2 == 0 ? last2 : step2;
        }
      });
    }
    std::vector<double> periods = label1.Periods();
    const auto more = label2.Periods();
    periods.insert(periods.end(), more.begin(), more.end());
    ReportPeriods(state, periods);
    usage.Report(state);
    state.counters["goal_cpu_percent"] = 1;
  }
}
BENCHMARK(BM_PeriodBothLabels)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

// The pointer away from the labels: nothing should wake the program.
void BM_Idle(benchmark::State& state) {
  AppSession& app = Session();
  for (auto _ : state) {
    app.HoverNothing();
    std::this_thread::sleep_for(1500ms);
    Usage usage(app.Program().Pid());
    for (int w = 0; w < kIdleWindows; ++w)
      usage.Measure([] { std::this_thread::sleep_for(kWindow); });
    usage.Report(state);
    // The time column reads the length of one measuring window.
    state.SetIterationTime(std::chrono::duration<double>(kWindow).count());
  }
}
BENCHMARK(BM_Idle)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// From exec to the first frame with the window's client colour on screen,
// over repeated starts on a server of their own; the peak resident set of
// each run; and that of the long-running program after all the pulses of
// the benchmarks before.
void BM_StartUp(benchmark::State& state) {
  constexpr int kStarts = 15;
  testsupport::XSession x;
  Display* display = x.Connection();
  const testsupport::ChildProcess::Environment environment{{"DISPLAY", x.DisplayName()}};
  // A first run shows where the client area lands and in which colour.
  int probe_x = 0, probe_y = 0;
  std::uint32_t client_colour = 0, background = 0;
  {
    background = x.Capture(0, 0, 1, 1).pixels[0];
    testsupport::ChildProcess program({e2e::ProgramPath()}, environment);
    const auto window = testsupport::FindWindowByName(display, "Form1", 10s);
    if (!window) {
      state.SkipWithError("the window did not appear");
      return;
    }
    std::this_thread::sleep_for(1s);
    const auto area = testsupport::ClientAreaOnScreen(display, *window);
    probe_x = area.x + 90;
    probe_y = area.y + area.height - 8;
    client_colour = x.Capture(probe_x, probe_y, 1, 1).pixels[0];
    testsupport::SendDeleteWindow(display, *window);
    program.Wait(5s);
  }
  const auto probe = [&] { return x.Capture(probe_x, probe_y, 1, 1).pixels[0]; };
  if (client_colour == background ||
      !testsupport::WaitUntil([&] { return probe() == background; }, 5s)) {
    state.SkipWithError("cannot tell the window from the background");
    return;
  }
  std::vector<double> start_ms, peak_kb;
  for (auto _ : state) {
    for (int i = 0; i < kStarts; ++i) {
      const auto start = Clock::now();
      testsupport::ChildProcess program({e2e::ProgramPath()}, environment);
      if (!testsupport::WaitUntil([&] { return probe() == client_colour; }, 10s, 0ms)) {
        state.SkipWithError("the window did not appear");
        return;
      }
      start_ms.push_back(Ms(Clock::now() - start));
      std::this_thread::sleep_for(200ms);
      if (const auto counters = faults::ReadCounters(program.Pid()))
        peak_kb.push_back(static_cast<double>(counters->peak_resident_kb));
      if (const auto window = testsupport::FindWindowByName(display, "Form1", 2s))
        testsupport::SendDeleteWindow(display, *window);
      program.Wait(5s);
      testsupport::WaitUntil([&] { return probe() == background; }, 5s, 1ms);
    }
    const auto summary = appbench::Summarise(start_ms);
    state.SetIterationTime(summary.median / 1000);
    appbench::Report(state, "startup_ms", summary, false);
    state.counters["goal_startup_ms"] = 50;
  }
  appbench::Report(state, "start_peak_rss_kb", appbench::Summarise(peak_kb), false);
  if (const auto counters = faults::ReadCounters(Session().Program().Pid()))
    state.counters["pulsed_peak_rss_kb"] = static_cast<double>(counters->peak_resident_kb);
  state.counters["goal_rss_kb"] = 10 * 1024;
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
