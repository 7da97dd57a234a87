#pragma once

// Whether a compositing manager runs on the screen: it owns the selection
// _NET_WM_CM_S<screen> while it does. On Xwayland one always runs, whoever
// owns the selection: the Wayland compositor shows each window itself, and
// nothing drawn on the root window ever reaches the screen.

#include <X11/Xlib.h>

#include <functional>

#include "platform/core/subscription.h"
#include "platform/x11/unique_x_resource.h"

namespace platform {

// Xwayland names its RandR outputs XWAYLAND0, XWAYLAND1 ...; newer versions
// also have an extension of that name.
bool ServerIsXwayland(Display* display, int screen);

// Follows the selection's owner through XFixes notices, which the message
// loop delivers to a hidden window of the watch's own; `changed` hears each
// start and stop as the loop dispatches it.
class CompositorWatch {
 public:
  using Changed = std::function<void(bool running)>;

  CompositorWatch(Display* display, int screen, Changed changed);
  CompositorWatch(const CompositorWatch&) = delete;
  CompositorWatch& operator=(const CompositorWatch&) = delete;

  bool Running() const { return running_; }

 private:
  void HandleEvent(const XEvent& event);

  Display* display_;
  Changed changed_;
  int event_base_ = 0;
  UniqueWindow window_;
  Subscription events_;
  bool running_ = false;
};

}  // namespace platform
