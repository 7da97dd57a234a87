// What an X event costs the program: the round trip through the server plus
// the loop's dispatch to the window's handler, on a private X server.
#include <benchmark/benchmark.h>

#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"
#include "tests/support/x_session.h"

namespace {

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
