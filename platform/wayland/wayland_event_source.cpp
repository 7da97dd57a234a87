#include "platform/wayland/wayland_event_source.h"

#include <poll.h>

#include "platform/core/event_loop.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {

WaylandEventSource::WaylandEventSource(WaylandConnection& connection) : connection_(connection) {
  EventLoop::Instance().AddSource(*this);
}

WaylandEventSource::~WaylandEventSource() {
  EventLoop::Instance().RemoveSource(*this);
}

int WaylandEventSource::FileDescriptor() const {
  return wl_display_get_fd(connection_.Display());
}

bool WaylandEventSource::Pending() {
  wl_display* display = connection_.Display();
  // Events already in the queue: prepare_read refuses until they are
  // dispatched.
  if (wl_display_prepare_read(display) != 0)
    return true;
  connection_.Flush();
  if (!ReadSocket())
    return false;
  if (wl_display_prepare_read(display) != 0)
    return true;
  wl_display_cancel_read(display);
  return false;
}

// With a read prepared: reads the socket if it holds anything, and ends the
// read either way. True when something was read.
bool WaylandEventSource::ReadSocket() {
  wl_display* display = connection_.Display();
  pollfd fd = {wl_display_get_fd(display), POLLIN, 0};
  if (poll(&fd, 1, 0) <= 0) {
    wl_display_cancel_read(display);
    return false;
  }
  if ((fd.revents & (POLLERR | POLLHUP)) != 0 && (fd.revents & POLLIN) == 0) {
    wl_display_cancel_read(display);
    LostWaylandConnection();
  }
  if (wl_display_read_events(display) < 0)
    LostWaylandConnection();
  return true;
}

void WaylandEventSource::DispatchOne() {
  wl_display* display = connection_.Display();
  if (wl_display_dispatch_pending(display) < 0)
    LostWaylandConnection();
  connection_.Flush();
}

}  // namespace platform
