/*
 * Holds the program's graphics object and pen for a test to draw with, and polls a condition while
 * the program's event loop keeps turning.
 */
#include "tests/platform/drawing/program_drawing.h"

#include <X11/Xlib.h>

#include "app/free_and_nil.h"
#include "app/graphics_library.h"
#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"
#include "tests/support/x_session.h"

namespace drawingtest {

ProgramDrawing::ProgramDrawing() {
  app_drawing::StartGraphics();
  graphics_ = app_drawing::CreateScreenGraphics();
  pen_ = app_drawing::CreatePulsePen();
}

// Both objects go before the library that made them is stopped, and the X connection closes last.
ProgramDrawing::~ProgramDrawing() {
  app_drawing::FreeAndNil(graphics_);
  app_drawing::FreeAndNil(pen_);
  app_drawing::StopGraphics();
  platform::CloseXDisplay();
}

void ProgramDrawing::Draw(std::uint32_t argb, float x, float y, float width, float height) {
  app_drawing::SetPulseColor(pen_, argb);
  app_drawing::DrawPulseRectangle(graphics_, pen_, x, y, width, height);
}

bool Settles(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval) {
  return testsupport::WaitUntil(
      [&] {
        // Waits until the server has handled the requests sent so far, so events they caused can
        // be processed before the condition looks.
        XSync(platform::XDisplay(), False);
        platform::EventLoop::Instance().ProcessPending();
        return condition();
      },
      timeout, interval);
}

}  // namespace drawingtest
