/*
 * Opens the X display on first need and keeps it in one static pointer; the screen and root
 * lookups go through XDisplay(), so they too may open it or end the process.
 */
#include "platform/x_connection.h"

#include <cstdio>
#include <cstdlib>

namespace platform {
namespace {

Display* g_display = nullptr;

[[noreturn]] void CannotOpenDisplay() {
  const char* name = std::getenv("DISPLAY");
  std::fprintf(stderr, "hoverpulse: cannot open display \"%s\"\n", name ? name : "");
  std::exit(1);
}

}  // namespace

Display* XDisplay() {
  if (g_display == nullptr) {
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr) CannotOpenDisplay();
  }
  return g_display;
}

int XScreen() { return DefaultScreen(XDisplay()); }

::Window XRoot() { return RootWindow(XDisplay(), XScreen()); }

void CloseXDisplay() {
  if (g_display != nullptr) {
    XCloseDisplay(g_display);
    // Without this reset a second close would pass Xlib a freed display.
    g_display = nullptr;
  }
}

}  // namespace platform
