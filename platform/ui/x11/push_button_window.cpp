/*
 * Turns left presses on an input-only child window into repaint requests and clicks. HandleEvent
 * keeps down_ and pointer_inside_, which together decide whether the button looks sunken, and
 * calls changed_ when that look may have altered. The child has no pixels of its own, so the
 * parent has to call Paint with its own canvas.
 */
#include "platform/ui/x11/push_button_window.h"

#include <cstdint>

#include "platform/ui/push_button.h"
#include "platform/x11/x_event_source.h"

namespace platform {
namespace {

::Window CreateInputWindow(Display* display, ::Window parent, const TRect& area) {
  XSetWindowAttributes attributes{};
  attributes.event_mask = ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;
  // X requires a depth and border width of 0 for an InputOnly window.
  return XCreateWindow(display, parent, area.left, area.top, static_cast<unsigned>(area.Width()),
                       static_cast<unsigned>(area.Height()), 0, 0, InputOnly, CopyFromParent,
                       CWEventMask, &attributes);
}

}  // namespace

PushButtonWindow::PushButtonWindow(Display* display, ::Window parent, const TRect& area,
                                   std::string label, std::function<void()> changed,
                                   std::function<void()> clicked)
    : area_(area),
      label_(std::move(label)),
      changed_(std::move(changed)),
      clicked_(std::move(clicked)),
      window_(display, CreateInputWindow(display, parent, area)) {
  XStoreName(display, Id(), label_.c_str());
  XMapWindow(display, Id());
  events_ = HandleWindowEvents(Id(), [this](XEvent& event) { HandleEvent(event); });
}

void PushButtonWindow::Paint(TCanvas& canvas, const TFont& font, TPoint label_corner) const {
  PaintPushButtonFace(canvas, area_, Sunken(), label_, font, label_corner);
}

void PushButtonWindow::HandleEvent(XEvent& event) {
  switch (event.type) {
    case ButtonPress:
      if (event.xbutton.button == Button1)
        SetDown(true);
      break;
    case ButtonRelease:
      OnRelease(event.xbutton);
      break;
    case EnterNotify:
    case LeaveNotify:
      pointer_inside_ = event.type == EnterNotify;
      // While the button is up its look does not depend on the pointer, so crossings need no
      // repaint.
      if (down_)
        changed_();
      break;
    default:
      break;
  }
}

void PushButtonWindow::OnRelease(const XButtonEvent& event) {
  if (event.button != Button1 || !down_)
    return;
  SetDown(false);
  // The pointer stays grabbed during a press, so the release may arrive from outside. On a button
  // 80 wide, x = 95 raises it without a click.
  if (TRect::FromSize(0, 0, area_.Width(), area_.Height()).Contains({event.x, event.y}))
    clicked_();
}

void PushButtonWindow::SetDown(bool down) {
  down_ = down;
  // A press proves the pointer is inside, even if no EnterNotify came first. A release leaves the
  // flag as it was.
  pointer_inside_ = down || pointer_inside_;
  changed_();
}

}  // namespace platform
