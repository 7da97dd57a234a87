#pragma once

// How the program survives X protocol errors and a lost X server. Internal
// to platform/.

#include <X11/Xlib.h>

#include <cstdint>

namespace platform {

// Installed by XDisplay() before the connection opens.
//
// Protocol errors: BadWindow and BadDrawable are ignored, since a window can
// vanish between our deciding to draw on it and the server doing it (the
// window manager, or our own teardown, destroys it in between); so is
// BadMatch from SetInputFocus on a window that is not viewable yet. Every
// other kind of error (error code, request, minor request) is reported once on
// stderr and the program goes on.
//
// A lost connection ends the program at once: one line on stderr,
// "hoverpulse: lost the connection to the X server", exit status 1.
void InstallXErrorHandlers();

// Protocol errors seen so far, ignored ones included.
std::uint64_t XErrorCount();

// Catches the protocol errors of the requests made on `display` during its
// life, instead of reporting them. Not nestable across displays.
class XErrorTrap {
 public:
  explicit XErrorTrap(Display* display);
  ~XErrorTrap();
  XErrorTrap(const XErrorTrap&) = delete;
  XErrorTrap& operator=(const XErrorTrap&) = delete;

  // Waits for the server to answer everything sent so far; true when one of
  // those requests failed.
  bool Caught();
  // The error code of the first error caught (0 for none).
  int FirstErrorCode() const { return first_error_code_; }

 private:
  friend int HandleXError(Display* display, XErrorEvent* error);

  Display* display_;
  unsigned long first_serial_;
  int first_error_code_ = 0;
  XErrorTrap* outer_;
};

}  // namespace platform
