// The program's native Wayland path beside its X11 path, both on one
// headless sway desktop (the X11 path on that sway's Xwayland), run
// alternately figure by figure: start-up to the first painted frame, peak
// memory, wake-ups, the program's CPU and the compositor's CPU while one
// label pulses. The native figures stand against bare libwayland floors
// (wayland_floor): one toplevel committing one buffer for start-up, and one
// moving a one-pixel subsurface every tick for the pulse. Each figure is the
// median over the runs. The native start-up is read from libwayland's own
// trace (WAYLAND_DEBUG=client): the first commit of the toplevel's surface
// with a buffer after its first configure; the X11 one from the window's
// _HOVERPULSE_PAINTED mark.
//
//   wayland_side_by_side [--rounds=N] [--starts=N] [--json=FILE]

#include <X11/Xlib.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/app_measures.h"
#include "bench/process_usage.h"
#include "bench/side_by_side_figures.h"
#include "bench/start_watch.h"
#include "bench/wayland_start_log.h"
#include "tests/support/child_process.h"
#include "tests/support/marked_processes.h"
#include "tests/support/wayland/sway_wayland_client.h"
#include "tests/support/wayland_desktop.h"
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

struct Point {
  int x = 0;
  int y = 0;
};

constexpr Point kLabel1{112, 32};
constexpr Point kLabel2{32, 32};
constexpr int kLabelWidth = 31;
constexpr int kLabelHeight = 13;
constexpr auto kTick = 128ms;
constexpr auto kCycle = 768ms;
constexpr int kScreenWidth = 1280;
constexpr int kScreenHeight = 1024;
constexpr const char* kAppId = "hoverpulse";
constexpr const char* kFloorAppId = "hoverpulse-floor";
constexpr const char* kMarkName = "HOVERPULSE_WAYLAND_BENCH";

int X11Quiet(Display*, XErrorEvent*) {
  return 0;
}

struct Options {
  int rounds = 3;
  int starts = 7;
  std::string json;
};

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg.starts_with("--rounds="))
      options.rounds = std::stoi(arg.substr(9));
    else if (arg.starts_with("--starts="))
      options.starts = std::stoi(arg.substr(9));
    else if (arg.starts_with("--json="))
      options.json = arg.substr(7);
  }
  return options;
}

double PeakMb(pid_t pid) {
  const auto usage = appbench::ReadUsage(pid);
  return usage ? static_cast<double>(usage->peak_resident_kb) / 1024 : kNaN;
}

std::uint64_t WallClockUs() {
  return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::microseconds>(
                                        std::chrono::system_clock::now().time_since_epoch())
                                        .count());
}

// ---- The desktop: sway with its Xwayland, its processes found by the mark
// they carry.

pid_t MarkedProcess(const std::string& name, const std::string& mark) {
  const auto found = testsupport::ProcessesWith(mark, name);
  return found.empty() ? -1 : found.front().pid;
}

class SwayBench {
 public:
  SwayBench()
      : mark_(std::string(kMarkName) + "=" + std::to_string(getpid())),
        desktop_(testsupport::StartWaylandDesktop(testsupport::Wayland::kSway, kScreenWidth,
                                                  kScreenHeight,
                                                  {{kMarkName, std::to_string(getpid())}})),
        native_(desktop_->WaylandClientEnvironment()),
        pointer_(Socket()) {
    // Native windows float at the size of their buffers, as the X one does.
    desktop_->RunCommand(std::string("for_window [app_id=\"") + kAppId + "\"] floating enable");
    desktop_->RunCommand(std::string("for_window [app_id=\"") + kFloorAppId +
                         "\"] floating enable");
    sway_ = MarkedProcess("sway", mark_);
    xwayland_ = MarkedProcess("Xwayland", mark_);
    if (sway_ < 0 || xwayland_ < 0)
      throw std::runtime_error("cannot find sway's or Xwayland's process");
  }

  testsupport::WaylandDesktop& Desktop() { return *desktop_; }
  const testsupport::WaylandDesktop::ClientEnvironment& Native() const { return native_; }
  std::string XDisplay() const { return desktop_->XDisplayName(); }
  // Moves the pointer without waiting for Xwayland to see it: over a native
  // window it never does.
  void MovePointerNatively(int x, int y) { pointer_.MovePointer(x, y); }
  void ParkPointer() { pointer_.MovePointer(kScreenWidth - 2, kScreenHeight - 2); }
  // Where the program's main surface lies from where sway says its window
  // does (its window geometry may take in a frame of its own).
  Point native_offset;
  pid_t Sway() const { return sway_; }
  pid_t Xwayland() const { return xwayland_; }

 private:
  std::string Socket() const {
    for (const auto& [name, value] : native_.set) {
      if (name == "WAYLAND_DISPLAY")
        return value;
    }
    throw std::runtime_error("the desktop gives no WAYLAND_DISPLAY");
  }

  std::string mark_;
  std::unique_ptr<testsupport::WaylandDesktop> desktop_;
  testsupport::WaylandDesktop::ClientEnvironment native_;
  testsupport::SwayWaylandClient pointer_;
  pid_t sway_ = -1;
  pid_t xwayland_ = -1;
};

// ---- What is measured.

enum class Path { kNative, kX11, kFloor };
constexpr Path kPaths[] = {Path::kNative, Path::kX11, Path::kFloor};

struct Samples {
  std::vector<double> painted_ms, start_rss_mb, pulsed_rss_mb;
  std::vector<double> wake_idle, wake_one, wake_both, wake_both_from_first_cycles,
      wake_both_with_pointer;
  std::vector<double> cpu_one, compositor_cpu_one;
};

std::unique_ptr<testsupport::ChildProcess> StartNative(SwayBench& sway,
                                                       std::vector<std::string> argv, bool traced) {
  auto set = sway.Native().set;
  set.emplace_back("HOVERPULSE_BACKEND", "wayland");
  if (traced)
    set.emplace_back("WAYLAND_DEBUG", "client");
  return std::make_unique<testsupport::ChildProcess>(argv, set, sway.Native().unset);
}

std::vector<std::string> Command(Path path, bool ticking) {
  if (path == Path::kFloor) {
    std::vector<std::string> argv = {WAYLAND_FLOOR_EXECUTABLE, kFloorAppId};
    if (ticking)
      argv.push_back("--tick");
    return argv;
  }
  return {HOVERPULSE_EXECUTABLE};
}

void Close(testsupport::ChildProcess& process) {
  process.Signal(SIGTERM);
  if (!process.Wait(5s))
    process.Signal(SIGKILL);
  process.Wait(5s);
}

// A native start: exec to the first painted frame, read from the trace.
void StartNatively(SwayBench& sway, Path path, Samples& samples) {
  const std::uint64_t exec_us = WallClockUs();
  const auto process = StartNative(sway, Command(path, false), true);
  std::optional<double> painted;
  testsupport::WaitUntil(
      [&] {
        painted = appbench::FirstPaintedMs(process->Stderr(), exec_us);
        return painted || !process->Running();
      },
      10s);
  samples.painted_ms.push_back(painted.value_or(kNaN));
  std::this_thread::sleep_for(300ms);
  samples.start_rss_mb.push_back(PeakMb(process->Pid()));
  Close(*process);
}

void StartOnXwayland(appbench::StartWatch& watch, Samples& samples) {
  appbench::StartedProgram started = watch.Start(HOVERPULSE_EXECUTABLE, 10s);
  samples.painted_ms.push_back(started.painted_ms.value_or(kNaN));
  std::this_thread::sleep_for(300ms);
  samples.start_rss_mb.push_back(PeakMb(started.process->Pid()));
  Close(*started.process);
}

void MeasureStarts(SwayBench& sway, std::vector<Samples>& samples, int starts) {
  appbench::StartWatch watch(sway.XDisplay());
  for (int i = 0; i < starts; ++i) {
    for (std::size_t k = 0; k < std::size(kPaths); ++k) {
      // Each start takes another turn, so that none always goes first.
      const std::size_t which = (k + static_cast<std::size_t>(i)) % std::size(kPaths);
      sway.ParkPointer();
      if (kPaths[which] == Path::kX11)
        StartOnXwayland(watch, samples[which]);
      else
        StartNatively(sway, kPaths[which], samples[which]);
      std::this_thread::sleep_for(100ms);
    }
  }
}

// ---- One program on the desktop, its pointer moved from outside.

struct Area {
  int x = 0, y = 0, height = 0;
};

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

class Run {
 public:
  Run(SwayBench& sway, Path path) : sway_(sway), path_(path) {
    sway.ParkPointer();
    if (path == Path::kX11) {
      process_ = std::make_unique<testsupport::ChildProcess>(
          std::vector<std::string>{HOVERPULSE_EXECUTABLE},
          testsupport::ChildProcess::Environment{{"DISPLAY", sway.XDisplay()},
                                                 {"HOVERPULSE_BACKEND", "x11"}},
          std::vector<std::string>{"WAYLAND_DISPLAY"});
      area_ = FindOnXwayland();
    } else {
      process_ = StartNative(sway, Command(path, true), false);
      area_ = FindNatively(path == Path::kFloor ? kFloorAppId : kAppId);
      if (path == Path::kNative)
        offset_ = sway.native_offset;
    }
    std::this_thread::sleep_for(1500ms);
  }
  ~Run() { Close(*process_); }
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  std::optional<ProcessUsage> Usage() const { return appbench::ReadUsage(process_->Pid()); }
  double PeakResidentMb() const { return PeakMb(process_->Pid()); }

  void Hover(Point label) { MovePointer(label.x + kLabelWidth / 2, label.y + kLabelHeight / 2); }
  void HoverNothing() { MovePointer(90, area_.height - 8); }

  // The compositor's CPU time so far: sway's, and for an X client also its
  // Xwayland's, which stands between the client and sway.
  std::uint64_t CompositorCpuNs() const {
    std::uint64_t ns = CpuNs(sway_.Sway());
    if (path_ == Path::kX11)
      ns += CpuNs(sway_.Xwayland());
    return ns;
  }

 private:
  static std::uint64_t CpuNs(pid_t pid) {
    const auto usage = appbench::ReadUsage(pid);
    return usage ? usage->cpu_ns : 0;
  }

  void MovePointer(int x, int y) {
    if (path_ == Path::kX11)
      sway_.Desktop().MovePointer(area_.x + x, area_.y + y);
    else
      sway_.MovePointerNatively(area_.x + offset_.x + x, area_.y + offset_.y + y);
  }

  Area FindNatively(const std::string& app_id) {
    std::optional<testsupport::WindowArea> where;
    testsupport::WaitUntil([&] { return (where = sway_.Desktop().FindWindow(app_id)).has_value(); },
                           15s, 20ms);
    if (!where)
      throw std::runtime_error(app_id + ": the window did not show");
    return {where->x, where->y, where->height};
  }

  Area FindOnXwayland() {
    DisplayHandle x(XOpenDisplay(sway_.XDisplay().c_str()), &XCloseDisplay);
    if (!x)
      throw std::runtime_error("cannot open sway's Xwayland");
    const auto window = testsupport::FindWindowByName(x.get(), "Form1", 15s);
    if (!window)
      throw std::runtime_error("hoverpulse on Xwayland: the window did not show");
    testsupport::ScreenRect area;
    testsupport::WaitUntil(
        [&] {
          area = testsupport::ClientAreaOnScreen(x.get(), *window);
          return area.width == 202 && area.height == 72;
        },
        5s);
    return {area.x, area.y, area.height};
  }

  SwayBench& sway_;
  Path path_;
  std::unique_ptr<testsupport::ChildProcess> process_;
  Area area_;
  Point offset_;
};

struct Rates {
  double wake_ups_per_s = kNaN;
  double cpu_percent = kNaN;
  double compositor_cpu_percent = kNaN;
};

Rates Over(const ProcessUsage& before, const ProcessUsage& after, double seconds) {
  return {appbench::WakeUpsPerSecond(before, after, seconds),
          appbench::CpuPercent(before, after, seconds)};
}

Rates Measure(const Run& run, Clock::duration length) {
  const auto before = run.Usage();
  const std::uint64_t compositor_before = run.CompositorCpuNs();
  const auto start = Clock::now();
  std::this_thread::sleep_for(length);
  const auto after = run.Usage();
  const std::uint64_t compositor_after = run.CompositorCpuNs();
  if (!before || !after)
    return {};
  const double seconds = Ms(Clock::now() - start) / 1000;
  Rates rates = Over(*before, *after, seconds);
  rates.compositor_cpu_percent =
      100.0 * static_cast<double>(compositor_after - compositor_before) / (seconds * 1e9);
  return rates;
}

// Both timers kept running, as the X11 bench does it: the pointer goes to
// the other label just after each label starts a cycle, so that it is back
// on each label for its sixth tick. The timers' phases come from the moves
// that start them (a timer's first tick comes a period after the enter);
// the program's wake-ups are counted apart from the pointer's, in a short
// window after each move that holds no tick.
struct BothRates {
  double pulse_only = kNaN;
  double with_pointer = kNaN;
  // From the first move, in the second label's first cycle: each frame a
  // label shows for the first time brings one release of its buffer.
  double pulse_only_from_first_cycles = kNaN;
};

BothRates MeasureBoth(Run& run, int cycles) {
  constexpr auto kAfterMove = 20ms;
  run.Hover(kLabel1);
  const auto label1_enter = Clock::now();
  std::this_thread::sleep_until(label1_enter + 3 * kTick + 60ms);
  run.Hover(kLabel2);
  const auto label2_step1 = Clock::now() + kTick;
  std::this_thread::sleep_until(label2_step1 + 15ms);
  run.Hover(kLabel1);
  const auto plan = appbench::MovePlan(label1_enter + kCycle + kTick, label2_step1, cycles, kCycle,
                                       kLabel1, kLabel2);
  // Steady pulsing is measured from the second move, once each label has
  // run a whole cycle.
  constexpr std::size_t kSteadyFrom = 1;
  std::uint64_t between_moves = 0;
  std::uint64_t steady_between_moves = 0;
  std::optional<ProcessUsage> steady_first, after_move;
  for (std::size_t i = 0; i < plan.size(); ++i) {
    std::this_thread::sleep_until(plan[i].at);
    const auto before = run.Usage();
    if (!before)
      return {};
    if (i == kSteadyFrom)
      steady_first = before;
    if (i > 0) {
      const std::uint64_t wakes = before->context_switches - after_move->context_switches;
      between_moves += wakes;
      if (i > kSteadyFrom)
        steady_between_moves += wakes;
    }
    if (i + 1 == plan.size()) {
      const double seconds = Ms(plan.back().at - plan.front().at) / 1000;
      const double steady_seconds = Ms(plan.back().at - plan[kSteadyFrom].at) / 1000;
      return {static_cast<double>(steady_between_moves) / steady_seconds,
              Over(*steady_first, *before, steady_seconds).wake_ups_per_s,
              static_cast<double>(between_moves) / seconds};
    }
    run.Hover(plan[i].to);
    std::this_thread::sleep_for(kAfterMove);
    after_move = run.Usage();
    if (!after_move)
      return {};
  }
  return {};
}

// Once, traced: where the pointer lands on the main surface when put at a
// point of the window sway reports.
Point FindNativeOffset(SwayBench& sway) {
  constexpr Point kAim{100, 50};
  sway.ParkPointer();
  const auto process = StartNative(sway, Command(Path::kNative, false), true);
  std::optional<testsupport::WindowArea> where;
  testsupport::WaitUntil([&] { return (where = sway.Desktop().FindWindow(kAppId)).has_value(); },
                         15s, 20ms);
  if (!where)
    throw std::runtime_error("hoverpulse: the native window did not show");
  sway.MovePointerNatively(where->x + kAim.x, where->y + kAim.y);
  std::optional<appbench::SurfacePoint> entered;
  testsupport::WaitUntil(
      [&] { return (entered = appbench::FirstPointerEnter(process->Stderr())).has_value(); }, 10s);
  Close(*process);
  if (!entered)
    throw std::runtime_error("hoverpulse: the pointer never entered the native window");
  return {kAim.x - static_cast<int>(std::lround(entered->x)),
          kAim.y - static_cast<int>(std::lround(entered->y))};
}

void MeasurePulses(SwayBench& sway, Path path, Samples& samples) {
  Run run(sway, path);
  if (path == Path::kFloor) {
    // The floor ticks from the start, wherever the pointer is.
    const Rates ticking = Measure(run, kCycle * 10);
    samples.wake_one.push_back(ticking.wake_ups_per_s);
    samples.cpu_one.push_back(ticking.cpu_percent);
    samples.compositor_cpu_one.push_back(ticking.compositor_cpu_percent);
    samples.pulsed_rss_mb.push_back(run.PeakResidentMb());
    return;
  }
  run.HoverNothing();
  std::this_thread::sleep_for(1500ms);
  samples.wake_idle.push_back(Measure(run, 5s).wake_ups_per_s);

  run.Hover(kLabel1);
  std::this_thread::sleep_for(1s);
  const Rates one = Measure(run, kCycle * 10);
  samples.wake_one.push_back(one.wake_ups_per_s);
  samples.cpu_one.push_back(one.cpu_percent);
  samples.compositor_cpu_one.push_back(one.compositor_cpu_percent);

  run.HoverNothing();
  std::this_thread::sleep_for(1500ms);
  const BothRates both = MeasureBoth(run, 7);
  samples.wake_both.push_back(both.pulse_only);
  samples.wake_both_from_first_cycles.push_back(both.pulse_only_from_first_cycles);
  samples.wake_both_with_pointer.push_back(both.with_pointer);
  samples.pulsed_rss_mb.push_back(run.PeakResidentMb());
}

// ---- The table.

struct Row {
  std::string figure;
  double native, floor, x11;
  std::string goal;
  std::optional<bool> met;
};

std::vector<Row> Rows(const std::vector<Samples>& s) {
  const Samples& native = s[0];
  const Samples& x11 = s[1];
  const Samples& floor = s[2];
  const double idle = Median(native.wake_idle);
  const double one = Median(native.wake_one);
  const double both = Median(native.wake_both);
  const double compositor = Median(native.compositor_cpu_one);
  const double compositor_floor = Median(floor.compositor_cpu_one);
  return {
      {"exec -> first painted frame (ms)", Median(native.painted_ms), Median(floor.painted_ms),
       Median(x11.painted_ms), "", std::nullopt},
      {"peak resident, started (MB)", Median(native.start_rss_mb), Median(floor.start_rss_mb),
       Median(x11.start_rss_mb), "", std::nullopt},
      {"peak resident, after pulsing (MB)", Median(native.pulsed_rss_mb),
       Median(floor.pulsed_rss_mb), Median(x11.pulsed_rss_mb), "", std::nullopt},
      {"wake-ups/s, idle", idle, kNaN, Median(x11.wake_idle), "0", AtMost(idle, 0)},
      {"wake-ups/s, one label pulsing", one, Median(floor.wake_one), Median(x11.wake_one), "<= 8",
       AtMost(one, 8)},
      {"wake-ups/s, both pulsing (pointer apart)", both, kNaN, Median(x11.wake_both), "<= 16",
       AtMost(both, 16)},
      {"  the same from each label's first cycle", Median(native.wake_both_from_first_cycles), kNaN,
       Median(x11.wake_both_from_first_cycles), "", std::nullopt},
      {"wake-ups/s, both pulsing, pointer moves too", Median(native.wake_both_with_pointer), kNaN,
       Median(x11.wake_both_with_pointer), "", std::nullopt},
      {"CPU %, one label pulsing", Median(native.cpu_one), Median(floor.cpu_one),
       Median(x11.cpu_one), "", std::nullopt},
      {"compositor CPU %, one label pulsing", compositor, compositor_floor,
       Median(x11.compositor_cpu_one), "ratio <= 1.25",
       AtMost(compositor, 1.25 * compositor_floor)},
  };
}

void Print(const std::vector<Row>& rows, int rounds, int starts) {
  std::printf(
      "\nhoverpulse on one headless sway desktop: native Wayland beside the bare libwayland "
      "floor, and on X11 through that sway's Xwayland; medians of %d alternating runs "
      "(start-up: %d starts each). The compositor's CPU on X11 is sway's and Xwayland's.\n\n",
      rounds, starts);
  std::printf("| %-44s | %10s | %10s | %6s | %10s | %-22s |\n", "figure", "wayland", "floor",
              "ratio", "x11 (Xwl)", "goal");
  std::printf("|%s|%s|%s|%s|%s|%s|\n", std::string(46, '-').c_str(), std::string(12, '-').c_str(),
              std::string(12, '-').c_str(), std::string(8, '-').c_str(),
              std::string(12, '-').c_str(), std::string(24, '-').c_str());
  for (const Row& row : rows) {
    const bool has_ratio = std::isfinite(row.floor) && row.floor > 0;
    std::string goal = row.goal;
    if (row.met)
      goal += *row.met ? ": met" : ": NOT met";
    std::printf("| %-44s | %10s | %10s | %6s | %10s | %-22s |\n", row.figure.c_str(),
                Number(row.native).c_str(), Number(row.floor).c_str(),
                has_ratio ? (Number(row.native / row.floor) + "x").c_str() : "",
                Number(row.x11).c_str(), goal.c_str());
  }
  std::printf("\n");
}

void WriteJson(const std::string& path, const std::vector<Row>& rows) {
  std::ofstream out(path);
  const auto field = [](double v) { return std::isfinite(v) ? Number(v) : "null"; };
  out << "{\n";
  for (std::size_t i = 0; i < rows.size(); ++i) {
    out << "  \"" << rows[i].figure << "\": {\"wayland\": " << field(rows[i].native)
        << ", \"floor\": " << field(rows[i].floor)
        << ", \"x11_on_xwayland\": " << field(rows[i].x11) << "}"
        << (i + 1 < rows.size() ? "," : "") << "\n";
  }
  out << "}\n";
}

const char* NameOf(Path path) {
  switch (path) {
    case Path::kNative:
      return "wayland";
    case Path::kX11:
      return "x11 on Xwayland";
    case Path::kFloor:
      return "floor";
  }
  return "";
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  std::vector<Samples> samples(std::size(kPaths));
  // Windows the start watch looks at may go at any moment.
  XSetErrorHandler(X11Quiet);
  try {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kSway))
      throw std::runtime_error(*missing + " is not installed");
    SwayBench sway;
    std::fprintf(stderr, "wayland_side_by_side: %d starts each\n", options.starts);
    MeasureStarts(sway, samples, options.starts);
    sway.native_offset = FindNativeOffset(sway);
    std::fprintf(stderr, "wayland_side_by_side: the main surface lies at (%d, %d) of the window\n",
                 sway.native_offset.x, sway.native_offset.y);
    for (int round = 0; round < options.rounds; ++round) {
      for (std::size_t k = 0; k < std::size(kPaths); ++k) {
        const std::size_t which = (k + static_cast<std::size_t>(round)) % std::size(kPaths);
        std::fprintf(stderr, "wayland_side_by_side: round %d, %s\n", round + 1,
                     NameOf(kPaths[which]));
        MeasurePulses(sway, kPaths[which], samples[which]);
      }
    }
  } catch (const std::exception& e) {
    std::fprintf(stderr, "wayland_side_by_side: %s\n", e.what());
    return 1;
  }
  const auto rows = Rows(samples);
  Print(rows, options.rounds, options.starts);
  if (!options.json.empty())
    WriteJson(options.json, rows);
  return 0;
}
