// Each pulse tick draws one rectangle; these show what that costs.

#include <benchmark/benchmark.h>

#include "app/free_and_nil.h"
#include "app/graphics_library.h"
#include "app/screen_drawing.h"
#include "platform/drawing/rectangle_outline.h"
#include "platform/x11/x_connection.h"
#include "tests/support/x_session.h"

namespace {

void BM_RectangleOutline(benchmark::State& state) {
  // Kept outside the loop and passed to DoNotOptimize on each pass, so the compiler must assume x
  // has changed and cannot work out the outline once and reuse it.
  float x = 657.5f;
  for (auto _ : state) {
    benchmark::DoNotOptimize(x);
    const platform::RectangleOutline outline(x, 386.0f, 37.0f, 16.0f);
    benchmark::DoNotOptimize(outline.Blocks().data());
  }
}
BENCHMARK(BM_RectangleOutline);

// Drawn and then waited for, so the time includes the server's blending.
void BM_DrawPulseRectangle(benchmark::State& state) {
  app_drawing::StartGraphics();
  app_drawing::TGPGraphics* graphics = app_drawing::CreateScreenGraphics();
  app_drawing::TGPPen* pen = app_drawing::CreatePulsePen();
  app_drawing::SetPulseColor(pen, 0x6A000000);
  for (auto _ : state) {
    app_drawing::DrawPulseRectangle(graphics, pen, 657.5f, 386.0f, 37.0f, 16.0f);
    XSync(platform::XDisplay(), False);
  }
  // Graphics and pen are both freed while the graphics are still started; StopGraphics comes last.
  app_drawing::FreeAndNil(graphics);
  app_drawing::FreeAndNil(pen);
  app_drawing::StopGraphics();
}
BENCHMARK(BM_DrawPulseRectangle);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  testsupport::XSession session({.dpi = 96, .window_manager = false});
  // The benchmarks reach the display through XDisplay() and are handed no session, so this must
  // come before they run.
  session.ExportDisplay();
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The session is a local, destroyed only at the return, so the connection closes before it goes.
  platform::CloseXDisplay();
  return 0;
}
