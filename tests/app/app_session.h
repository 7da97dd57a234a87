#pragma once

// The real program running on a private X server with a window manager.

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "tests/app/pulse_observer.h"
#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace e2e {

inline constexpr Point kLabel1{112, 32};
inline constexpr Point kLabel2{32, 32};
inline constexpr int kLabelWidth = 31;
inline constexpr int kLabelHeight = 13;

class AppSession {
 public:
  explicit AppSession(testsupport::XSessionOptions options = {});
  ~AppSession();

  testsupport::XSession& X() { return session_; }
  Display* Connection() { return session_.Connection(); }
  testsupport::ChildProcess& Program() { return *program_; }
  ::Window Client() const { return client_; }

  // The window's outer top-left corner (frame included), its client area,
  // and that area's top-left corner.
  Point Outer();
  testsupport::ScreenRect ClientArea();
  Point ClientOrigin();

  // Rests the pointer on the middle of a label, or on an empty part of the
  // window away from both labels.
  void HoverLabel(Point label);
  void HoverNothing();

  void MoveWindow(int outer_x, int outer_y);
  void ResizeWindow(int outer_width, int outer_height);
  void Minimise();
  void Close();

  std::unique_ptr<PulseObserver> Observe(Point label);

  // Both labels watched, from pictures taken with the pointer away from them.
  struct LabelWatch {
    std::unique_ptr<PulseObserver> label1, label2;
  };
  LabelWatch WatchLabels();

  // Returns once the screen shows the client area as the window painted
  // it, with no outline over it; throws when it never does.
  void WaitForStillClientArea();

 private:
  void WaitForStill(const testsupport::ScreenRect& part);
  bool ReadPainted();

  testsupport::XSession session_;
  std::unique_ptr<testsupport::ChildProcess> program_;
  ::Window client_ = 0;
  testsupport::Image painted_;
};

std::string ProgramPath();

}  // namespace e2e
