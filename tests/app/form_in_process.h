#pragma once

// The program's own form, resource and handlers, run in the test's process
// on a private desktop. Its timers never tick by themselves: the test calls
// the handlers, so that each step of the pulse happens when the test says.

// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "app/unit1.h"
#include "tests/app/pulse_observer.h"
#include "tests/support/x_session.h"

namespace e2e {

// How long a test waits for the screen to show what the program has done:
// long enough for a slow compositor beside a sanitized program on a loaded
// machine.
inline constexpr std::chrono::seconds kShowBound{30};

class FormInProcess {
 public:
  // Throws std::runtime_error when the window never settles.
  explicit FormInProcess(const testsupport::XSessionOptions& options);
  ~FormInProcess();
  FormInProcess(const FormInProcess&) = delete;
  FormInProcess& operator=(const FormInProcess&) = delete;

  testsupport::XSession& Session() { return session_; }
  TForm1& Form() { return *Form1; }
  ::Window Window() const;

  // Runs the program's loop, without its idle step (the pointer plays no
  // part: the test calls the hover handlers), until `done` holds or
  // `timeout` passes.
  static bool RunUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds timeout = kShowBound);

  // Handles whatever the program's last change still has on its way, until
  // a round trip to the server brings nothing more: an exposure, or the
  // compositing manager's watch, handled only in the next tick would repaint
  // and wipe that tick's outline.
  static void HandlePending();

  // The client area as the server has it.
  testsupport::ScreenRect ClientArea();
  Point ClientOrigin();
  // Whether the program knows where its client area lies on the screen.
  bool KnowsItsPlace();
  // Whether the screen shows `part` (client-area coordinates) as the window
  // painted it; `difference` says where not.
  bool ShowsAsPainted(const testsupport::ScreenRect& part, std::string* difference = nullptr);
  // Until the screen shows the whole client area as painted and the program
  // knows where it is; false when that never happens.
  bool Settle();

  std::unique_ptr<PulseObserver> Observe(Point label);
  // Tells the fixture the test has moved the window on purpose.
  void Moved() { moved_ = true; }

 private:
  static constexpr int kDesignedLeft = 545;
  static constexpr int kDesignedTop = 333;
  bool AtItsPlace();
  ::Window TopLevel() const;
  bool Redirected();

  testsupport::XSession session_;
  bool moved_ = false;
};

}  // namespace e2e
