/*
 * Finds out whether a compositing manager runs, once by asking and from then on by selection
 * notices. The constructor settles the starting state and, unless it returns early, routes a
 * hidden window's events to HandleEvent, which calls changed_ only when the state flips. The
 * starting state is not reported through the callback; it has to be read from Running().
 */
#include "platform/drawing/x11/compositor_watch.h"

#include <X11/extensions/Xfixes.h>

#include <string>
#include <string_view>

#include "platform/core/event_loop.h"
#include "platform/x11/randr_outputs.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"

namespace platform {
namespace {

constexpr unsigned long kOwnerEvents = XFixesSetSelectionOwnerNotifyMask |
                                       XFixesSelectionWindowDestroyNotifyMask |
                                       XFixesSelectionClientCloseNotifyMask;

::Window CreateHiddenWindow(Display* display, int screen) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  return XCreateWindow(display, RootWindow(display, screen), -1, -1, 1, 1, 0, 0, InputOnly,
                       CopyFromParent, CWOverrideRedirect, &attributes);
}

bool HasXwaylandOutputs(Display* display, int screen) {
  for (const std::string& name : RandrOutputNames(display, RootWindow(display, screen))) {
    if (name.starts_with("XWAYLAND"))
      return true;
  }
  return false;
}

}  // namespace

bool ServerIsXwayland(Display* display, int screen) {
  int opcode = 0;
  int event_base = 0;
  int error_base = 0;
  return XQueryExtension(display, "XWAYLAND", &opcode, &event_base, &error_base) ||
         HasXwaylandOutputs(display, screen);
}

CompositorWatch::CompositorWatch(Display* display, int screen, Changed changed)
    : display_(display), changed_(std::move(changed)) {
  if (ServerIsXwayland(display_, screen)) {
    // No window or subscription is made on this path, so the state stays true and changed_ never
    // runs.
    running_ = true;
    return;
  }
  int error_base = 0;
  if (!XFixesQueryExtension(display_, &event_base_, &error_base))
    return;
  // Screen 0 gives _NET_WM_CM_S0.
  const Atom selection = XAtom(("_NET_WM_CM_S" + std::to_string(screen)).c_str());
  window_ = UniqueWindow(display_, CreateHiddenWindow(display_, screen));
  events_ = HandleWindowEvents(window_.Get(), [this](XEvent& event) { HandleEvent(event); });
  // Watching before asking leaves no gap for a change to slip through.
  XFixesSelectSelectionInput(display_, window_.Get(), selection, kOwnerEvents);
  running_ = XGetSelectionOwner(display_, selection) != None;
}

void CompositorWatch::HandleEvent(const XEvent& event) {
  // XFixes event numbers are assigned by the server, so the notice is recognised by its offset
  // from the queried base.
  if (event.type != event_base_ + XFixesSelectionNotify)
    return;
  const auto& notice = reinterpret_cast<const XFixesSelectionNotifyEvent&>(event);
  // The window-destroy and client-close subtypes count as a stop.
  const bool running = notice.subtype == XFixesSetSelectionOwnerNotify && notice.owner != None;
  // One manager taking over directly from another leaves the state true and is not reported.
  if (running == running_)
    return;
  // Stored before the call, so Running() already agrees inside the callback.
  running_ = running;
  if (changed_)
    changed_(running_);
}

}  // namespace platform
