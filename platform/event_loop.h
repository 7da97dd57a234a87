#pragma once

// The message loop's engine: X events by window, timers, the idle step and
// the quit request. Internal to platform/.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>

namespace platform {

class EventLoop {
 public:
  using XEventHandler = std::function<void(XEvent& event)>;
  using TimerCallback = std::function<void()>;
  using ExceptionHandler = std::function<void(std::exception_ptr error)>;
  using TimerId = std::uint64_t;

  static EventLoop& Instance();

  // Events whose window is `window` go to `handler` (one handler a window).
  void SetWindowHandler(::Window window, XEventHandler handler);
  void RemoveWindowHandler(::Window window);

  // A periodic timer on the monotonic clock, first expiry one interval from
  // now; expiries that pile up while the program is busy run `callback` once.
  // Throws EOutOfResources("Not enough timers available") when the system
  // cannot give one.
  TimerId StartTimer(std::chrono::milliseconds interval, TimerCallback callback);
  void StopTimer(TimerId id);

  // Dispatches one waiting message (X events before timers) without waiting.
  // Returns false when none was waiting.
  bool DispatchOne();
  // Dispatches everything waiting, including what arrives meanwhile; never
  // waits and never runs the idle step.
  void ProcessPending();
  // Sleeps in poll() until an X event or a timer expiry is waiting.
  void WaitForMessage();

  // Runs until a quit is requested: dispatches while messages wait, runs
  // `idle` each time none is waiting, then sleeps until the next one.
  void Run(const std::function<void()>& idle);

  // Remembered until the running loop sees it; the loop ends after the
  // current handler returns.
  void RequestQuit() { quit_requested_ = true; }
  bool QuitRequested() const { return quit_requested_; }
  void ClearQuit() { quit_requested_ = false; }

  // Errors escaping a handler go here; the loop goes on afterwards.
  void SetExceptionHandler(ExceptionHandler handler);

 private:
  EventLoop() = default;
  bool quit_requested_ = false;
};

}  // namespace platform
