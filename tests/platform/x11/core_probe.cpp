// Opens the display, shows a small window titled "core probe" and runs the
// event loop with a ticking timer until the process is ended.
#include <X11/Xlib.h>

#include <chrono>

#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"

int main() {
  Display* display = platform::XDisplay();
  const ::Window window = XCreateSimpleWindow(display, platform::XRoot(), 10, 10, 120, 40, 0, 0,
                                              WhitePixel(display, platform::XScreen()));
  XStoreName(display, window, "core probe");
  XSelectInput(display, window, ExposureMask | StructureNotifyMask);
  XMapWindow(display, window);
  auto& loop = platform::EventLoop::Instance();
  platform::SetWindowHandler(window, [](XEvent&) {});
  loop.StartTimer(std::chrono::milliseconds(128), [] {});
  loop.Run([] {});
  return 0;
}
