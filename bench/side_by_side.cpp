// The program beside the bare Xlib reference, run alternately on private X
// servers with a window manager, figure by figure: start-up, peak memory,
// wake-ups, CPU and the tick period on screen; each figure is the median over
// the runs, with the ratio of the program's to the reference's. The in-process
// tick cost comes from app_tick_bench's JSON output (--tick-json).
//
//   side_by_side [--rounds=N] [--starts=N] [--tick-json=FILE] [--json=FILE]

#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app_measures.h"
#include "bench/process_usage.h"
#include "bench/side_by_side_figures.h"
#include "bench/start_watch.h"
#include "tests/app/pulse_observer.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;
using appbench::AtMost;
using appbench::kNaN;
using appbench::Median;
using appbench::Ms;
using appbench::Number;
using appbench::ProcessUsage;
using e2e::Point;
using e2e::Seen;

// Label corners relative to the window's client area; Run adds the area's place on screen before
// it moves the pointer.
constexpr Point kLabel1{112, 32};
constexpr Point kLabel2{32, 32};
constexpr int kLabelWidth = 31;
constexpr int kLabelHeight = 13;
// Six ticks of 128 ms.
constexpr auto kCycle = 768ms;
constexpr double kPeriodMs = 128;

// Xlib's default handler ends the process on an error such as BadWindow. Returning from this one
// lets the failed request pass, and the caller sees it in the call's result.
int X11Quiet(Display*, XErrorEvent*) {
  return 0;
}

struct Options {
  int rounds = 5;
  int starts = 11;
  std::string tick_json;
  std::string json;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    // Gives the text after "key=" when the argument starts with that, so --json=out yields "out"
    // and --tick-json=out is not taken for --json. An argument that matches no key is passed over,
    // and a repeated one keeps its last value.
    const auto value = [&](const std::string& key) -> std::optional<std::string> {
      if (arg.rfind(key + "=", 0) == 0)
        return arg.substr(key.size() + 1);
      return std::nullopt;
    };
    if (auto v = value("--rounds")) {
      options.rounds = std::stoi(*v);
    } else if (auto s = value("--starts")) {
      options.starts = std::stoi(*s);
    } else if (auto t = value("--tick-json")) {
      options.tick_json = *t;
    } else if (auto j = value("--json")) {
      options.json = *j;
    }
  }
  return options;
}

struct Program {
  std::string name;
  std::string path;
};

// Every figure of one program, one sample per run.
struct Samples {
  // A run that yields no figure adds NaN or nothing at all, so the vectors can differ in length;
  // Median leaves the NaNs out.
  std::vector<double> painted_ms, viewable_ms, start_rss_mb, pulsed_rss_mb;
  std::vector<double> wake_idle, wake_one, wake_both, wake_both_voluntary, wake_both_with_pointer;
  std::vector<double> cpu_one, period_ms;
};

// ---- Start-up: exec to viewable and to the first painted frame.

void CloseProgram(testsupport::XSession& x, appbench::StartedProgram& started) {
  // The window stays None when the watch never identified one; then there is nothing to send the
  // request to and only the wait is left.
  if (started.window != None)
    testsupport::SendDeleteWindow(x.Connection(), started.window);
  started.process->Wait(5s);
}

// All starts share one X session and one watch, so each program must be closed before the next is
// started. The samples lie at the same index as their program.
void MeasureStarts(const std::vector<Program>& programs, std::vector<Samples>& samples,
                   int starts) {
  testsupport::XSession x;
  appbench::StartWatch watch(x);
  // Turns 2j and 2j + 1 give 3j and 3j + 1 in the formula below, one even and one odd, so each
  // program gets exactly `starts` turns.
  for (int i = 0; i < starts * 2; ++i) {
    // A B B A A B ...: neither always goes first.
    const std::size_t which = static_cast<std::size_t>((i + i / 2) % 2);
    appbench::StartedProgram started = watch.Start(programs[which].path, 10s);
    // A start that shows no painted frame within the 10 s becomes a NaN sample and the series goes
    // on.
    samples[which].painted_ms.push_back(started.painted_ms.value_or(kNaN));
    samples[which].viewable_ms.push_back(started.viewable_ms.value_or(kNaN));
    // Peak memory is read a little after the first frame, so that what the program allocates just
    // after painting is in it.
    std::this_thread::sleep_for(300ms);
    if (const auto usage = appbench::ReadUsage(started.process->Pid()))
      samples[which].start_rss_mb.push_back(static_cast<double>(usage->peak_resident_kb) / 1024);
    CloseProgram(x, started);
    std::this_thread::sleep_for(100ms);
  }
}

// ---- One program running on a server of its own, watched from outside.

class Run {
 public:
  // Builds up in a fixed order: start the program, wait for its frame to settle, then set up the
  // observers on the label positions. A program that does not paint throws here, which ends the
  // whole comparison in main, unlike a failed start in MeasureStarts.
  explicit Run(const Program& program) : watch_(x_) {
    started_ = watch_.Start(program.path, 15s);
    if (!started_.painted_ms)
      throw std::runtime_error(program.name + ": the window did not paint");
    WaitForFrame();
    std::this_thread::sleep_for(300ms);
    const auto client = Client();
    label1_ = std::make_unique<e2e::PulseObserver>(x_, client, e2e::Watch{kLabel1});
    label2_ = std::make_unique<e2e::PulseObserver>(x_, client, e2e::Watch{kLabel2});
  }
  // Runs before the members are destroyed, so the connection that carries the delete request is
  // still open.
  ~Run() { CloseProgram(x_, started_); }

  pid_t Pid() const { return started_.process->Pid(); }
  std::optional<ProcessUsage> Usage() const { return appbench::ReadUsage(Pid()); }

  // Aims at the middle of the label. For Label1 that is 112 + 31 / 2 = 127 across and 32 + 13 / 2
  // = 38 down from the client area's corner.
  void Hover(Point label) {
    const auto area = ClientArea();
    x_.MovePointer(area.x + label.x + kLabelWidth / 2, area.y + label.y + kLabelHeight / 2);
  }
  // A spot on the window but on neither label: Label2 ends at x = 32 + 31 = 63 and Label1 starts
  // at 112, so 90 lies between them, and 8 pixels above the bottom edge is meant to be below both.
  void HoverNothing() {
    const auto area = ClientArea();
    x_.MovePointer(area.x + 90, area.y + area.height - 8);
  }
  // Call this only while neither label is pulsing, since both observers take their reference from
  // what is on screen now.
  void TakeReferences() {
    label1_->TakeReference();
    label2_->TakeReference();
  }
  e2e::PulseObserver& Label1() { return *label1_; }
  e2e::PulseObserver& Label2() { return *label2_; }

 private:
  testsupport::ScreenRect ClientArea() {
    return testsupport::ClientAreaOnScreen(x_.Connection(), started_.window);
  }
  // Hands the observers a function instead of a fixed point, so the window's place is asked for at
  // each call. It captures this, so the Run must stay where it was built while they live.
  std::function<Point()> Client() {
    return [this] {
      const auto area = ClientArea();
      return Point{area.x, area.y};
    };
  }
  // Settled once the window manager has framed it and the frame is sized.
  void WaitForFrame() {
    testsupport::WaitUntil(
        [&] {
          // The property holds left, right, top and bottom in that order. Requiring a top above 0
          // rules out a frame without a title bar, and the sums check that client area plus frame
          // make the designed 210 x 99.
          const auto e = testsupport::ReadCardinalProperty(x_.Connection(), started_.window,
                                                           "_NET_FRAME_EXTENTS");
          const auto area = ClientArea();
          return e.size() == 4 && e[2] > 0 && area.width + e[0] + e[1] == 210 &&
                 area.height + e[2] + e[3] == 99;
        },
        5s);
  }

  // The order of these members matters: the watch is built from the session, and destruction goes
  // the other way, observers first and session last.
  testsupport::XSession x_;
  appbench::StartWatch watch_;
  appbench::StartedProgram started_;
  std::unique_ptr<e2e::PulseObserver> label1_, label2_;
};

// Rates left at their defaults mean the reading failed; they print as "-" and drop out of the
// medians.
struct Rates {
  double wake_ups_per_s = kNaN;
  double cpu_percent = kNaN;
};

Rates Over(const ProcessUsage& before, const ProcessUsage& after, double seconds) {
  return {appbench::WakeUpsPerSecond(before, after, seconds),
          appbench::CpuPercent(before, after, seconds)};
}

// Divides by the time that really passed, since the sleep can last longer than asked. If the
// process is gone at either reading, both rates stay NaN.
Rates Measure(Run& run, Clock::duration length) {
  const auto before = run.Usage();
  const auto start = Clock::now();
  std::this_thread::sleep_for(length);
  const auto after = run.Usage();
  if (!before || !after)
    return {};
  return Over(*before, *after, Ms(Clock::now() - start) / 1000);
}

// Callers compare the result with 1 and 3 and with the previous step plus one, so the enumerators
// kStep1 to kStep5 must keep their order and consecutive values. Whatever is not a step gives 0.
int StepOf(Seen seen) {
  return seen >= Seen::kStep1 && seen <= Seen::kStep5 ? static_cast<int>(seen) : 0;
}

// Intervals between consecutive steps of one cycle, as the screen shows them.
double TickPeriod(e2e::PulseObserver& observer, Clock::duration length) {
  std::vector<double> periods;
  int last = 0;
  Clock::time_point last_at{};
  const auto end = Clock::now() + length;
  while (Clock::now() < end) {
    const Seen seen = observer.Look();
    const auto now = Clock::now();
    // Such a look changes neither `last` nor `last_at`, so the steps seen before and after it
    // still count as neighbours.
    if (seen == Seen::kOther)
      continue;
    const int step = StepOf(seen);
    if (step != 0 && step != last) {
      if (step == last + 1)
        periods.push_back(Ms(now - last_at));
      // A missed step, such as 4 seen right after 2, adds no period but still becomes the mark for
      // the next one.
      last_at = now;
    }
    last = step;
  }
  return Median(periods);
}

// Returns at the first look that shows the step, even if it was on screen already. A caller that
// wants the moment a step begins must therefore start waiting before it appears.
bool WaitForStep(e2e::PulseObserver& observer, int step, Clock::time_point deadline) {
  while (Clock::now() < deadline) {
    if (StepOf(observer.Look()) == step)
      return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

// Both timers kept running: the pointer goes to the other label just after
// each label starts a cycle, so it is back on each label for its sixth tick.
// The screen is watched only to learn the two timers' phases; the moves then
// follow the clock, so that no capture loads the server while the program is
// counted. The pointer's own events wake the program too; they are counted
// apart, in a short window after each move that holds no tick (a move comes
// 15 ms after one label's tick, the other label's ticks lie some 45 ms or
// more away).
struct BothRates {
  // Context switches outside the short windows after the moves, divided by the whole time.
  double pulse_only = kNaN;
  double pulse_only_voluntary = kNaN;  // without the preemptions among them
  double with_pointer = kNaN;
};

BothRates MeasureBoth(Run& run, int cycles) {
  constexpr auto kAfterMove = 20ms;
  // One deadline for all three waits below, not 5 s for each.
  const auto deadline = Clock::now() + 5s;
  run.Hover(kLabel1);
  if (!WaitForStep(run.Label1(), 3, deadline))
    return {};
  // About half of a 128 ms period, so the second label is entered well away from the first label's
  // ticks. That leaves room for the windows after the moves to fall between ticks.
  std::this_thread::sleep_for(60ms);
  run.Hover(kLabel2);
  if (!WaitForStep(run.Label2(), 1, deadline))
    return {};
  const auto label2_step1 = Clock::now();
  // Label1 has gone past step 3 or is still on it, so the wait below cannot be met by the old
  // cycle; it catches the start of the next one.
  run.Hover(kLabel1);
  if (!WaitForStep(run.Label1(), 1, deadline))
    return {};
  const auto label1_step1 = Clock::now();
  const auto plan =
      appbench::MovePlan(label1_step1, label2_step1, cycles, kCycle, kLabel1, kLabel2);
  std::uint64_t between_moves = 0;
  std::uint64_t preempted = 0;
  std::optional<ProcessUsage> first, after_move;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    std::this_thread::sleep_until(plan[i].at);
    // Read just before the pointer moves, which ends the stretch that began with the last
    // after_move.
    const auto before = run.Usage();
    if (!before)
      return {};
    if (i == 0) {
      first = before;
    } else {
      // after_move is set whenever i is above 0, because the pass before returns if its second
      // reading fails.
      between_moves += before->context_switches - after_move->context_switches;
      preempted += before->involuntary - after_move->involuntary;
    }
    // The last move is never carried out; its time only closes the span. With 6 cycles the span is
    // 6 x 768 ms = 4.608 s, so every kind of tick is counted equally often.
    if (i + 1 == plan.size()) {
      const double seconds = Ms(plan.back().at - plan.front().at) / 1000;
      // The first two rates leave out the windows after the moves but still divide by the full
      // span. Those windows are placed to hold no tick, so the pulse's own wake-ups are not
      // thinned out. The third takes everything from the first reading to the last.
      return {static_cast<double>(between_moves) / seconds,
              static_cast<double>(between_moves - preempted) / seconds,
              Over(*first, *before, seconds).wake_ups_per_s};
    }
    run.Hover(plan[i].to);
    std::this_thread::sleep_for(kAfterMove);
    after_move = run.Usage();
    if (!after_move)
      return {};
  }
  // Reached only with an empty plan, which a negative number of cycles gives.
  return {};
}

// One run gives one sample for each figure: idle first, then one label, then both. Each stage
// leaves the pointer where the next expects it, so the order has to stay.
void MeasurePulses(const Program& program, Samples& samples) {
  Run run(program);
  run.HoverNothing();
  // Longer than one 768 ms cycle, so a pulse set off earlier has time to end before the references
  // are taken.
  std::this_thread::sleep_for(1500ms);
  run.TakeReferences();
  samples.wake_idle.push_back(Measure(run, 5s).wake_ups_per_s);

  run.Hover(kLabel1);
  std::this_thread::sleep_for(1s);
  // Ten whole cycles, 7.68 s or 60 ticks, so no part of a cycle weighs more than another.
  const Rates one = Measure(run, kCycle * 10);
  samples.wake_one.push_back(one.wake_ups_per_s);
  samples.cpu_one.push_back(one.cpu_percent);
  // Comes after the counting, because looking at the screen without a pause loads the server.
  samples.period_ms.push_back(TickPeriod(run.Label1(), 4s));

  run.HoverNothing();
  std::this_thread::sleep_for(1500ms);
  const BothRates both = MeasureBoth(run, 6);
  samples.wake_both.push_back(both.pulse_only);
  samples.wake_both_voluntary.push_back(both.pulse_only_voluntary);
  samples.wake_both_with_pointer.push_back(both.with_pointer);
  // Read last, so the peak covers all the pulsing above.
  if (const auto usage = run.Usage())
    samples.pulsed_rss_mb.push_back(static_cast<double>(usage->peak_resident_kb) / 1024);
}

// ---- The table.

std::vector<double> TickCosts(const std::string& path) {
  std::vector<double> costs;
  std::ifstream in(path);
  // Without the file the list is empty, its median is NaN and the tick row shows "-".
  if (!in)
    return costs;
  std::stringstream text;
  text << in.rdbuf();
  const std::string whole = text.str();
  // Picks the field out of the text wherever it occurs instead of parsing the JSON, so each entry
  // that carries it gives one cost.
  const std::regex median("\"tick1to5_us_median\":\\s*([0-9.eE+-]+)");
  for (std::sregex_iterator it(whole.begin(), whole.end(), median), end; it != end; ++it)
    costs.push_back(std::stod((*it)[1]));
  return costs;
}

struct Row {
  std::string figure;
  double ours, reference;
  std::string goal;
  // Empty when the row has no goal or a figure for it is missing; neither is printed as met or not
  // met.
  std::optional<bool> met;
};

void Print(const std::vector<Row>& rows, int rounds, int starts) {
  std::printf(
      "\nhoverpulse beside the bare Xlib reference: medians of %d alternating runs "
      "(start-up: %d starts each)\n\n",
      rounds, starts);
  std::printf("| %-46s | %10s | %10s | %6s | %-26s |\n", "figure", "hoverpulse", "reference",
              "ratio", "goal");
  // Each rule is two wider than its column, 48 for 46, to cover the spaces beside the bars.
  std::printf("|%s|%s|%s|%s|%s|\n", std::string(48, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(8, '-').c_str(),
              std::string(28, '-').c_str());
  for (const Row& row : rows) {
    // A reference of 0 or NaN fails this test, so an idle rate of 0 leaves the ratio blank instead
    // of dividing by it.
    const double ratio = row.reference > 0 ? row.ours / row.reference : kNaN;
    std::string goal = row.goal;
    if (row.met)
      goal += *row.met ? ": met" : ": NOT met";
    std::printf("| %-46s | %10s | %10s | %6s | %-26s |\n", row.figure.c_str(),
                Number(row.ours).c_str(), Number(row.reference).c_str(),
                row.reference > 0 ? (Number(ratio) + "x").c_str() : "", goal.c_str());
  }
  std::printf("\n");
}

void WriteJson(const std::string& path, const std::vector<Row>& rows) {
  std::ofstream out(path);
  out << "{\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    // JSON has no NaN, so a missing figure is written as null. The others are rounded by Number,
    // as in the table.
    const auto field = [](double v) { return std::isfinite(v) ? Number(v) : "null"; };
    out << "  \"" << rows[i].figure << "\": {\"hoverpulse\": " << field(rows[i].ours)
        << ", \"reference\": " << field(rows[i].reference) << "}"
        << (i + 1 < rows.size() ? "," : "") << "\n";
  }
  out << "}\n";
}

std::vector<Row> Rows(const Samples& ours, const Samples& ref, const std::vector<double>& ticks) {
  const double painted = Median(ours.painted_ms);
  const double ref_viewable = Median(ref.viewable_ms);
  const double rss = Median(ours.pulsed_rss_mb);
  const double ref_rss = Median(ref.pulsed_rss_mb);
  // One wake-up per 128 ms tick makes 1000 / 128 = 7.8 a second for one label and 15.6 for two,
  // just inside the goals of 8 and 16.
  const double one = Median(ours.wake_one);
  const double both = Median(ours.wake_both);
  const double idle = Median(ours.wake_idle);
  // The costs are in microseconds; the row is in milliseconds.
  const double tick_ms = Median(ticks) / 1000;
  return {
      {"exec -> first painted frame (ms)", painted, Median(ref.painted_ms), "", std::nullopt},
      {"exec -> viewable (ms)", Median(ours.viewable_ms), ref_viewable, "", std::nullopt},
      {"painted (ours) / viewable (reference)", painted, ref_viewable, "ratio <= 1",
       AtMost(painted, ref_viewable)},
      {"peak resident, started (MB)", Median(ours.start_rss_mb), Median(ref.start_rss_mb), "",
       std::nullopt},
      {"peak resident, after pulsing (MB)", rss, ref_rss, "ratio <= 1.1",
       AtMost(rss, 1.1 * ref_rss)},
      {"wake-ups/s, idle", idle, Median(ref.wake_idle), "0", AtMost(idle, 0)},
      {"wake-ups/s, one label pulsing", one, Median(ref.wake_one), "<= 8", AtMost(one, 8)},
      {"wake-ups/s, both pulsing (pointer apart)", both, Median(ref.wake_both), "<= 16",
       AtMost(both, 16)},
      {"  of which voluntary (no preemptions)", Median(ours.wake_both_voluntary),
       Median(ref.wake_both_voluntary), "", std::nullopt},
      {"wake-ups/s, both pulsing, pointer moves too", Median(ours.wake_both_with_pointer),
       Median(ref.wake_both_with_pointer), "", std::nullopt},
      {"CPU %, one label pulsing", Median(ours.cpu_one), Median(ref.cpu_one), "", std::nullopt},
      {"tick period on screen (ms)", Median(ours.period_ms), Median(ref.period_ms), "128",
       std::nullopt},
      {"tick cost in-process, median (ms)", tick_ms, kNaN, "< 0.1",
       std::isfinite(tick_ms) ? std::optional<bool>(tick_ms < 0.1) : std::nullopt},
  };
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  // The order is relied on below: samples[0] goes to Rows as the program's own and samples[1] as
  // the reference's.
  const std::vector<Program> programs = {{"hoverpulse", HOVERPULSE_EXECUTABLE},
                                         {"reference", XLIB_REFERENCE_EXECUTABLE}};
  std::vector<Samples> samples(programs.size());
  // Windows the watch looks at may go at any moment.
  XSetErrorHandler(X11Quiet);
  try {
    std::fprintf(stderr, "side_by_side: %d starts each\n", options.starts);
    MeasureStarts(programs, samples, options.starts);
    for (int round = 0; round < options.rounds; ++round) {
      for (std::size_t k = 0; k < programs.size(); ++k) {
        // Swaps who goes first from round to round: hoverpulse in round 0, the reference in round
        // 1.
        const std::size_t which = (k + static_cast<std::size_t>(round)) % programs.size();
        std::fprintf(stderr, "side_by_side: round %d, %s\n", round + 1,
                     programs[which].name.c_str());
        MeasurePulses(programs[which], samples[which]);
      }
    }
  } catch (const std::exception& e) {
    // A run that fails ends everything without a table, even if earlier rounds were complete.
    std::fprintf(stderr, "side_by_side: %s\n", e.what());
    return 1;
  }
  const auto rows = Rows(samples[0], samples[1], TickCosts(options.tick_json));
  Print(rows, options.rounds, options.starts);
  if (!options.json.empty())
    WriteJson(options.json, rows);
  // Goals that are not met show in the table only and do not change the exit status.
  return 0;
}
