// A long run of the real executable with both labels pulsing all the time:
// the pointer goes to the other label whenever a label starts a cycle, so
// it is back on each label for that label's sixth tick and neither timer
// ever stops. Prints the resident set at the start and at the end, and the
// cycles the screen showed against those the elapsed time allows.
//
// app_soak [seconds]   (600 when not given)

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include "tests/app/app_session.h"
#include "tests/faults/program_state.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using e2e::Seen;

constexpr double kCycleSeconds = 6 * 0.128;
// Allocator noise, well below any real growth over ten minutes of ticks.
constexpr std::uint64_t kGrowthToleranceKb = 128;

struct Label {
  Label(e2e::AppSession& app, e2e::Point at, e2e::Point client)
      : at(at),
        observer(
            app.X(), [client] { return client; }, e2e::Watch{at}) {}
  e2e::Point at;
  e2e::PulseObserver observer;
  Seen last = Seen::kNothing;
  long cycles = 0;     // step 1 seen
  long completed = 0;  // step 5 seen
};

std::uint64_t Resident(pid_t pid) {
  const auto counters = faults::ReadCounters(pid);
  return counters ? counters->resident_kb : 0;
}

}  // namespace

int main(int argc, char** argv) {
  const double seconds = argc > 1 ? std::atof(argv[1]) : 600;
  e2e::AppSession app;
  const pid_t pid = app.Program().Pid();
  app.HoverNothing();
  const e2e::Point client = app.ClientOrigin();
  Label label1(app, e2e::kLabel1, client);
  Label label2(app, e2e::kLabel2, client);
  std::this_thread::sleep_for(300ms);
  label1.observer.TakeReference();
  label2.observer.TakeReference();

  // Label2 starts half a cycle after Label1, so each shows long enough.
  app.HoverLabel(e2e::kLabel1);
  testsupport::WaitUntil([&] { return label1.observer.Look() == Seen::kStep3; }, 5s, 1ms);
  std::this_thread::sleep_for(60ms);
  app.HoverLabel(e2e::kLabel2);
  testsupport::WaitUntil([&] { return label2.observer.Look() == Seen::kStep1; }, 5s, 1ms);
  app.HoverLabel(e2e::kLabel1);
  const auto follow = [&] {
    for (Label* label : {&label1, &label2}) {
      const Seen seen = label->observer.Look();
      if (seen == Seen::kOther || seen == label->last)
        continue;
      if (seen == Seen::kStep1) {
        ++label->cycles;
        app.HoverLabel(label == &label1 ? label2.at : label1.at);
      }
      if (seen == Seen::kStep5)
        ++label->completed;
      label->last = seen;
    }
    std::this_thread::sleep_for(2ms);
  };
  // A few cycles to settle before counting.
  for (const auto warm = Clock::now() + 3s; Clock::now() < warm;)
    follow();
  for (Label* label : {&label1, &label2})
    label->cycles = label->completed = 0;

  const std::uint64_t rss_start = Resident(pid);
  const auto counters_start = faults::ReadCounters(pid);
  const auto start = Clock::now();
  auto next_report = start + 60s;
  std::printf("start: RSS %llu kB\n", static_cast<unsigned long long>(rss_start));
  while (Clock::now() - start < std::chrono::duration<double>(seconds)) {
    follow();
    if (Clock::now() >= next_report) {
      const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
      std::printf("%6.0f s: RSS %llu kB, cycles %ld + %ld of %.0f each\n", elapsed,
                  static_cast<unsigned long long>(Resident(pid)), label1.cycles, label2.cycles,
                  elapsed / kCycleSeconds);
      std::fflush(stdout);
      next_report += 60s;
    }
  }
  const double elapsed = std::chrono::duration<double>(Clock::now() - start).count();
  const std::uint64_t rss_end = Resident(pid);
  const auto counters_end = faults::ReadCounters(pid);
  const double expected = elapsed / kCycleSeconds;
  if (counters_start && counters_end) {
    const double cpu = static_cast<double>(counters_end->cpu_ticks - counters_start->cpu_ticks) /
                       static_cast<double>(faults::ClockTicksPerSecond());
    const auto switches = counters_end->context_switches - counters_start->context_switches;
    const double ticks = static_cast<double>(label1.cycles + label2.cycles) * 6;
    std::printf("CPU %.2f s (%.3f%% of a core, %.0f us a tick); %.1f wake-ups a second\n", cpu,
                100 * cpu / elapsed, 1e6 * cpu / ticks, static_cast<double>(switches) / elapsed);
  }
  std::printf("end: %.1f s, RSS %llu kB (start %llu kB)\n", elapsed,
              static_cast<unsigned long long>(rss_end), static_cast<unsigned long long>(rss_start));
  bool ok = rss_end <= rss_start + kGrowthToleranceKb;
  for (const Label* label : {&label1, &label2}) {
    const char* name = label == &label1 ? "Label1" : "Label2";
    std::printf("%s: %ld cycles begun, %ld reached step 5, %.1f due (%.2f%%); ticks %ld of %.0f\n",
                name, label->cycles, label->completed, expected, 100 * label->cycles / expected,
                label->cycles * 6, elapsed / 0.128);
    ok = ok && label->cycles >= 0.98 * expected - 1 && label->completed >= label->cycles - 1;
  }
  app.Close();
  const auto status = app.Program().Wait(5s);
  const bool clean = status && status->exited && status->code == 0;
  std::printf("exit: %s\n", clean ? "status 0" : "not clean");
  std::printf("%s\n", ok && clean ? "soak passed" : "soak FAILED");
  return ok && clean ? 0 : 1;
}
