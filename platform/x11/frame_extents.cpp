#include "platform/x11/frame_extents.h"

#include <X11/Xatom.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>

#include "platform/x11/wm_properties.h"
#include "platform/x11/x_connection.h"

namespace platform {
namespace {

// Takes the next change of _NET_FRAME_EXTENTS on `window` out of the queue,
// leaving every other event where it was.
bool TakeFrameExtentsNotice(Display* display, ::Window window) {
  struct Wanted {
    ::Window window;
    Atom atom;
  } wanted{window, XAtom("_NET_FRAME_EXTENTS")};
  const auto matches = [](Display*, XEvent* event, XPointer arg) -> Bool {
    const auto* w = reinterpret_cast<const Wanted*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == w->window &&
           event->xproperty.atom == w->atom;
  };
  XEvent event;
  return XCheckIfEvent(display, &event, matches, reinterpret_cast<XPointer>(&wanted)) == True;
}

// The queued notices, until one brings a value that can be a frame.
std::optional<FrameExtents> TakeValidFrameExtents(Display* display, ::Window window) {
  while (TakeFrameExtentsNotice(display, window)) {
    if (const auto extents = ReadFrameExtents(display, window))
      return extents;
  }
  return std::nullopt;
}

// Waits until the server has sent something more, or `deadline` passes;
// returns false at the deadline.
bool WaitForEvents(Display* display, std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd connection{ConnectionNumber(display), POLLIN, 0};
    const int ready = poll(&connection, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0 || (connection.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
      return false;
    XEventsQueued(display, QueuedAfterReading);
    return true;
  }
}

}  // namespace

std::optional<FrameExtents> ParseFrameExtents(Atom type, int format, std::span<const long> values) {
  if (type != XA_CARDINAL || format != 32 || values.size() != 4)
    return std::nullopt;
  const auto possible = [](long extent) { return extent >= 0 && extent <= kMaxFrameExtent; };
  if (!std::all_of(values.begin(), values.end(), possible))
    return std::nullopt;
  return FrameExtents{static_cast<int>(values[0]), static_cast<int>(values[1]),
                      static_cast<int>(values[2]), static_cast<int>(values[3])};
}

void RequestFrameExtents(Display* display, ::Window window) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XAtom("_NET_REQUEST_FRAME_EXTENTS");
  event.xclient.format = 32;
  XSendEvent(display, DefaultRootWindow(display), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &event);
}

std::optional<FrameExtents> ReadFrameExtents(Display* display, ::Window window) {
  const PropertyValues read =
      ReadProperty32(display, window, XAtom("_NET_FRAME_EXTENTS"), XA_CARDINAL);
  return ParseFrameExtents(read.type, read.format, read.values);
}

// Without a window manager the request sent at creation went unanswered and
// nothing is waited for; one that started since is asked again.
std::optional<FrameExtents> AwaitFrameExtents(Display* display, ::Window window,
                                              std::chrono::milliseconds timeout) {
  if (auto extents = TakeValidFrameExtents(display, window))
    return extents;
  if (!WindowManagerRunning(display))
    return std::nullopt;
  RequestFrameExtents(display, window);
  XFlush(display);
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (auto extents = TakeValidFrameExtents(display, window))
      return extents;
    if (!WaitForEvents(display, deadline))
      return std::nullopt;
  }
}

}  // namespace platform
