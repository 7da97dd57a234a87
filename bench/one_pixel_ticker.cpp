// The least a program can show every 128 ms: a small window, titled as the
// program's, that flips one pixel a tick. What it costs the X server and a
// compositing manager is the floor under any pulse's cost on that desktop
// (bench/compositor_cost.sh measures both side by side).
//
//   one_pixel_ticker   (runs until killed)

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "platform/x11/unique_x_resource.h"

namespace {

using DisplayHandle = std::unique_ptr<Display, decltype(&XCloseDisplay)>;

::Window CreateWindow(Display* display) {
  XSetWindowAttributes attributes{};
  attributes.background_pixel = WhitePixel(display, DefaultScreen(display));
  // Where the program's label lies on its window at the designed place.
  return XCreateWindow(display, DefaultRootWindow(display), 640, 380, 64, 28, 0, CopyFromParent,
                       InputOutput, CopyFromParent, CWBackPixel, &attributes);
}

}  // namespace

int main() {
  DisplayHandle display(XOpenDisplay(nullptr), &XCloseDisplay);
  if (!display) {
    std::fprintf(stderr, "one_pixel_ticker: cannot open display\n");
    return 1;
  }
  Display* d = display.get();
  const platform::UniqueWindow window(d, CreateWindow(d));
  XStoreName(d, window.Get(), "Form1");
  XMapRaised(d, window.Get());
  const platform::UniqueGC gc(d, window.Get());
  const int screen = DefaultScreen(d);
  auto next = std::chrono::steady_clock::now();
  for (unsigned long tick = 0;; ++tick) {
    XSetForeground(d, gc.Get(), (tick & 1) != 0 ? BlackPixel(d, screen) : WhitePixel(d, screen));
    XFillRectangle(d, window.Get(), gc.Get(), 10, 10, 1, 1);
    XFlush(d);
    next += std::chrono::milliseconds(128);
    std::this_thread::sleep_until(next);
    while (XPending(d) > 0) {
      XEvent event;
      XNextEvent(d, &event);
    }
  }
}
