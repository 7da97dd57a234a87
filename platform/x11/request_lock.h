#pragma once

// For requests of extensions that Xlib has no library call for here, sent
// through Xlib's own request machinery.

#include <X11/Xlibint.h>

namespace platform {

// Holds the connection's lock for one request and its reply, as Xlib's own
// calls do, and runs the synchronous handler afterwards.
class RequestLock {
 public:
  explicit RequestLock(Display* display) : display_(display) { LockDisplay(display_); }
  ~RequestLock() {
    UnlockDisplay(display_);
    if (display_->synchandler != nullptr)
      display_->synchandler(display_);
  }
  RequestLock(const RequestLock&) = delete;
  RequestLock& operator=(const RequestLock&) = delete;

 private:
  Display* display_;
};

}  // namespace platform
