/*
 * Draws rectangle outlines through one graphics object and one recoloured pen, and polls
 * conditions while keeping the program's X connection and event loop moving.
 */
#include "tests/platform/drawing/outline_drawing.h"

#include <X11/Xlib.h>

#include <new>

#include "platform/core/event_loop.h"
#include "platform/drawing/screen_dc.h"
#include "platform/x11/x_connection.h"
#include "tests/support/x_session.h"

namespace drawingtest {

OutlineDrawing::OutlineDrawing() {
  const platform::GdiplusStartupInput input;
  platform::GdiplusStartup(&token_, &input, nullptr);
  const platform::HDC dc = platform::GetDC(nullptr);
  // A failed allocation leaves null instead of throwing; Ready() reports it, and Draw()
  // dereferences both pointers unchecked.
  graphics_.reset(new (std::nothrow) platform::TGPGraphics(dc));
  platform::ReleaseDC(nullptr, dc);
  pen_.reset(new (std::nothrow) platform::TGPPen(0xFF000000, 1.0f));
}

OutlineDrawing::~OutlineDrawing() {
  // Members are destroyed only after this body, so without the resets both objects would outlive
  // the library and the connection.
  graphics_.reset();
  pen_.reset();
  platform::GdiplusShutdown(token_);
  platform::CloseXDisplay();
}

void OutlineDrawing::Draw(std::uint32_t argb, float x, float y, float width, float height) {
  pen_->SetColor(argb);
  graphics_->DrawRectangle(pen_.get(), x, y, width, height);
}

bool Settles(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
             std::chrono::milliseconds interval) {
  return testsupport::WaitUntil(
      [&] {
        // Waits until the server has handled the requests sent so far, so the events they caused
        // can be processed before the condition is checked.
        XSync(platform::XDisplay(), False);
        platform::EventLoop::Instance().ProcessPending();
        return condition();
      },
      timeout, interval);
}

}  // namespace drawingtest
