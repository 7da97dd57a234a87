/*
 * Starts a program and times, over an X connection of its own, when its window becomes viewable
 * and when it first carries the painted mark. Start runs the event loop; Handle sorts the events
 * and Adopt takes in each new top-level window as a candidate. Both times count from just before
 * the process is created.
 */
#include "bench/start_watch.h"

#include <X11/Xutil.h>
#include <poll.h>

#include <cstring>
#include <stdexcept>

namespace appbench {
namespace {

double Ms(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double, std::milli>(d).count();
}

}  // namespace

StartWatch::StartWatch(const testsupport::XSession& session) : StartWatch(session.DisplayName()) {}

StartWatch::StartWatch(const std::string& display_name)
    : display_(XOpenDisplay(display_name.c_str())), display_name_(display_name) {
  if (display_ == nullptr)
    throw std::runtime_error("cannot open " + display_name_);
  painted_ = XInternAtom(display_, "_HOVERPULSE_PAINTED", False);
  XSelectInput(display_, DefaultRootWindow(display_), SubstructureNotifyMask);
  // Makes sure the server has the selection before any program is started, so no window creation
  // is missed.
  XSync(display_, False);
}

StartWatch::~StartWatch() {
  XCloseDisplay(display_);
}

StartedProgram StartWatch::Start(const std::string& program, std::chrono::milliseconds timeout) {
  candidates_.clear();
  // Throws away events still queued from the program before, which would otherwise be timed as
  // this one's.
  XSync(display_, True);
  StartedProgram started;
  const auto exec = Clock::now();
  started.process = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{program},
      testsupport::ChildProcess::Environment{{"DISPLAY", display_name_}});
  const auto deadline = exec + timeout;
  // The painted mark ends the watch; at the deadline the times not yet seen stay empty.
  while (!started.painted_ms && Clock::now() < deadline) {
    while (XPending(display_) > 0) {
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event, started, exec);
    }
    pollfd fd{ConnectionNumber(display_), POLLIN, 0};
    // Waits at most 1 ms, so the deadline is checked even when the server is silent.
    poll(&fd, 1, 1);
  }
  return started;
}

void StartWatch::Handle(const XEvent& event, StartedProgram& started, Clock::time_point exec) {
  switch (event.type) {
    case CreateNotify:
      // Override-redirect windows, such as menus and tooltips, bypass the window manager and are
      // not the program's main window.
      if (!event.xcreatewindow.override_redirect)
        Adopt(event.xcreatewindow.window, started, exec);
      break;
    case MapNotify:
      if (!started.viewable_ms) {
        // Looks at every candidate on any map event, because a window is viewable only once all
        // its ancestors are mapped, and the event may be for the frame around it.
        for (const ::Window window : candidates_) {
          XWindowAttributes attributes;
          if (XGetWindowAttributes(display_, window, &attributes) &&
              attributes.map_state == IsViewable && IsProgramWindow(window)) {
            started.viewable_ms = Ms(Clock::now() - exec);
            started.window = window;
          }
        }
      }
      break;
    case PropertyNotify:
      // Deleting the property also sends this event, so the state is checked.
      if (event.xproperty.atom == painted_ && event.xproperty.state == PropertyNewValue &&
          !started.painted_ms) {
        started.painted_ms = Ms(Clock::now() - exec);
        started.window = event.xproperty.window;
      }
      break;
    default:
      break;
  }
}

// Watching before looking leaves no gap for the mark to slip through.
void StartWatch::Adopt(::Window window, StartedProgram& started, Clock::time_point exec) {
  candidates_.insert(window);
  // Once a window manager puts the window inside a frame, the root no longer reports its mapping,
  // so the window itself is asked for it.
  XSelectInput(display_, window, PropertyChangeMask | StructureNotifyMask);
  if (HasPaintedMark(window) && !started.painted_ms) {
    started.painted_ms = Ms(Clock::now() - exec);
    started.window = window;
  }
}

bool StartWatch::IsProgramWindow(::Window window) {
  char* name = nullptr;
  const bool named = XFetchName(display_, window, &name) != 0 && name != nullptr &&
                     std::strcmp(name, "Form1") == 0;
  if (name != nullptr)
    XFree(name);
  return named;
}

bool StartWatch::HasPaintedMark(::Window window) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // Asking for a property that is not there also returns Success, with a count of 0, so the count
  // decides.
  const bool marked = XGetWindowProperty(display_, window, painted_, 0, 1, False, AnyPropertyType,
                                         &type, &format, &count, &after, &data) == Success &&
                      count > 0;
  if (data != nullptr)
    XFree(data);
  return marked;
}

}  // namespace appbench
