// What one pulse tick costs the program: its own form and handlers, run
// in-process on a private X server with a window manager, timed around the
// handler with the monotonic clock. A tick is the synchronous repaint, the
// draw on the screen and the processing of pending messages; the sixth
// repaints twice. Each tick starts with the server idle, as a real tick
// (128 ms after the last) does.

#include <X11/Xlib.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <thread>
#include <vector>

#include "app/graphics_library.h"
#include "app/unit1.h"
#include "bench/app_measures.h"
#include "platform/application.h"
#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kCycles = 200;

bool ShowForm() {
  platform::Application->Initialize();
  platform::Application->CreateForm(Form1);
  Form1->Show();
  platform::EventLoop& loop = platform::EventLoop::Instance();
  const auto waker = loop.StartTimer(5ms, [] {});
  const auto deadline = Clock::now() + 5s;
  while (Form1->PaintCount() == 0 && Clock::now() < deadline) {
    if (!loop.DispatchOne())
      loop.WaitForMessage();
  }
  loop.StopTimer(waker);
  // Whatever the window manager still sends while the frame settles.
  std::this_thread::sleep_for(300ms);
  platform::Application->ProcessMessages();
  return Form1->PaintCount() > 0;
}

double Microseconds(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

template <typename Tick>
void RunTicks(benchmark::State& state, Tick tick, platform::TTimer* timer) {
  std::vector<double> drawing, ending, drawing_done, ending_done;
  for (auto _ : state) {
    for (int i = 0; i < kCycles * 6; ++i) {
      const bool last_of_cycle = timer->Tag() == 5;
      const auto start = Clock::now();
      tick();
      const auto took = Clock::now() - start;
      XSync(platform::XDisplay(), False);
      const auto done = Clock::now() - start;
      (last_of_cycle ? ending : drawing).push_back(Microseconds(took));
      (last_of_cycle ? ending_done : drawing_done).push_back(Microseconds(done));
      std::this_thread::sleep_for(1ms);
    }
    const auto summary = appbench::Summarise(drawing);
    state.SetIterationTime(summary.median / 1e6);
  }
  appbench::Report(state, "tick1to5_us", appbench::Summarise(drawing));
  appbench::Report(state, "tick6_us", appbench::Summarise(ending));
  // Until the server has carried out all of it, too.
  appbench::Report(state, "tick1to5_served_us", appbench::Summarise(drawing_done));
  appbench::Report(state, "tick6_served_us", appbench::Summarise(ending_done));
  state.counters["goal_median_us"] = 100;
}

void BM_PulseTickLabel1(benchmark::State& state) {
  RunTicks(
      state, [] { Form1->Timer1Timer(nullptr); }, Form1->Timer1);
}
BENCHMARK(BM_PulseTickLabel1)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

void BM_PulseTickLabel2(benchmark::State& state) {
  RunTicks(
      state, [] { Form1->Timer2Timer(nullptr); }, Form1->Timer2);
}
BENCHMARK(BM_PulseTickLabel2)->Iterations(1)->UseManualTime()->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  int status = 0;
  {
    testsupport::XSession session({.dpi = 96, .window_manager = true});
    session.ExportDisplay();
    app_drawing::StartGraphics();
    if (ShowForm()) {
      benchmark::RunSpecifiedBenchmarks();
    } else {
      status = 1;
    }
    benchmark::Shutdown();
    platform::Application->DestroyForms();
    app_drawing::StopGraphics();
    platform::CloseXDisplay();
  }
  return status;
}
