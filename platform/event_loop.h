#pragma once

// The message loop's engine: X events by window, timers, the idle step and
// the quit request. Internal to platform/.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <unordered_map>

namespace platform {

// Every handler, callback and idle step runs wrapped: an exception escaping it
// goes to the exception handler and the loop goes on. Handlers and timers may
// be added, removed or stopped from inside any handler; a timer stopped inside
// a callback (its own or another's) does not fire afterwards.
class EventLoop {
 public:
  using XEventHandler = std::function<void(XEvent& event)>;
  using TimerCallback = std::function<void()>;
  using ExceptionHandler = std::function<void(std::exception_ptr error)>;
  using TimerId = std::uint64_t;
  // Returns true to drop the event before it reaches its window's handler.
  using EventFilter = std::function<bool(const XEvent& event)>;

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
  // `idle` each time none is waiting, then sleeps until the next one. The quit
  // request stays set afterwards.
  void Run(const std::function<void()>& idle);

  // A modal loop: dispatches X events and timers, with no idle step, until
  // `done` returns true. A quit requested meanwhile stays remembered.
  void RunModal(const std::function<bool()>& done);

  // Remembered until the running loop sees it; the loop ends after the
  // current handler returns.
  void RequestQuit() { quit_requested_ = true; }
  bool QuitRequested() const { return quit_requested_; }
  void ClearQuit() { quit_requested_ = false; }

  // Errors escaping a handler go here; the loop goes on afterwards. Without
  // one (or with an empty one) they are printed on stderr, silent aborts
  // excepted.
  void SetExceptionHandler(ExceptionHandler handler);

  // Sees every X event before its window's handler (modal loops use it to
  // keep input away from the other windows). Returns the one it replaces.
  EventFilter SetEventFilter(EventFilter filter);

  // For tests and benchmarks: how often poll() has returned, and the time
  // left until a running timer's next expiry (nullopt for no such timer).
  std::uint64_t WakeUps() const { return wake_ups_; }
  std::optional<std::chrono::nanoseconds> TimeToNextExpiry(TimerId id) const;
  std::size_t TimerCount() const { return timers_.size(); }

 private:
  struct Timer;

  EventLoop() = default;
  ~EventLoop();
  bool DispatchXEvent();
  bool DispatchTimer();
  void Invoke(const std::function<void()>& action);
  void Report(std::exception_ptr error);

  bool quit_requested_ = false;
  std::unordered_map<::Window, std::shared_ptr<XEventHandler>> window_handlers_;
  std::map<TimerId, std::unique_ptr<Timer>> timers_;
  TimerId last_timer_id_ = 0;
  TimerId last_fired_ = 0;
  ExceptionHandler exception_handler_;
  EventFilter event_filter_;
  std::uint64_t wake_ups_ = 0;
};

}  // namespace platform
