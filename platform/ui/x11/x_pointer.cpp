/*
 * Translates the X server's pointer data into the platform's buttons and points. Position and held
 * buttons come from the same server query, but only the position depends on the pointer being on
 * the window's screen. Motion is thinned by reading ahead in Xlib's local queue.
 */
#include "platform/ui/x11/x_pointer.h"

#include <utility>

namespace platform {
namespace {

struct PointerState {
  bool same_screen = false;
  TPoint at;
  unsigned mask = 0;
};

// On another screen the server says so but still fills in the state.
PointerState Query(Display* display, ::Window window) {
  ::Window root = None;
  ::Window child = None;
  int root_x = 0, root_y = 0;
  PointerState state;
  state.same_screen = XQueryPointer(display, window, &root, &child, &root_x, &root_y, &state.at.x,
                                    &state.at.y, &state.mask) != False;
  return state;
}

}  // namespace

PointerButton ButtonOf(unsigned x_button) {
  switch (x_button) {
    case Button1:
      return PointerButton::kLeft;
    case Button2:
      return PointerButton::kMiddle;
    case Button3:
      return PointerButton::kRight;
    case Button4:
      return PointerButton::kWheelUp;
    case Button5:
      return PointerButton::kWheelDown;
    case 6:
      return PointerButton::kWheelLeft;
    case 7:
      return PointerButton::kWheelRight;
    default:
      return PointerButton::kOther;
  }
}

// Wheel buttons are left out on purpose. X reports the state from just before an event, so a press
// does not show its own button here.
ButtonSet HeldInState(unsigned state) {
  ButtonSet held;
  for (const auto& [mask, button] : {std::pair{Button1Mask, PointerButton::kLeft},
                                     std::pair{Button2Mask, PointerButton::kMiddle},
                                     std::pair{Button3Mask, PointerButton::kRight}}) {
    if ((state & mask) != 0)
      held.Add(button);
  }
  return held;
}

std::optional<TPoint> QueryPointer(Display* display, ::Window window) {
  const PointerState state = Query(display, window);
  // The coordinates mean nothing on another screen, so they must not be passed on.
  if (!state.same_screen)
    return std::nullopt;
  return state.at;
}

ButtonSet QueryHeldButtons(Display* display, ::Window window) {
  return HeldInState(Query(display, window).mask);
}

XMotionEvent LatestMotion(Display* display, ::Window window, const XMotionEvent& event) {
  XMotionEvent latest = event;
  XEvent later;
  // QueuedAlready counts only events Xlib has already read, so the loop neither waits nor reads
  // the connection.
  while (XEventsQueued(display, QueuedAlready) > 0) {
    XPeekEvent(display, &later);
    // Peeking first leaves the event that ends the run in its place in the queue.
    if (later.type != MotionNotify || later.xmotion.window != window)
      break;
    XNextEvent(display, &later);
    latest = later.xmotion;
  }
  return latest;
}

}  // namespace platform
