#pragma once

// Starts a program on a private X server and times, from the exec, the
// moments its window "Form1" becomes viewable and shows its first painted
// frame (the program marks its window with _HOVERPULSE_PAINTED then). It
// watches from a connection of its own, through events, so nothing is polled
// and the moments are those at which the server reported them.

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <set>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace appbench {

struct StartedProgram {
  std::unique_ptr<testsupport::ChildProcess> process;
  ::Window window = None;
  std::optional<double> viewable_ms;
  std::optional<double> painted_ms;
};

class StartWatch {
 public:
  explicit StartWatch(const testsupport::XSession& session);
  // Any X server by its display name, such as a Wayland desktop's Xwayland.
  explicit StartWatch(const std::string& display_name);
  ~StartWatch();
  StartWatch(const StartWatch&) = delete;
  StartWatch& operator=(const StartWatch&) = delete;

  // Returns once the window has painted, or after `timeout`.
  StartedProgram Start(const std::string& program, std::chrono::milliseconds timeout);

 private:
  using Clock = std::chrono::steady_clock;
  void Handle(const XEvent& event, StartedProgram& started, Clock::time_point exec);
  void Adopt(::Window window, StartedProgram& started, Clock::time_point exec);
  bool IsProgramWindow(::Window window);
  bool HasPaintedMark(::Window window);

  Display* display_;
  std::string display_name_;
  Atom painted_;
  std::set<::Window> candidates_;
};

}  // namespace appbench
