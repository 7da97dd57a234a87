#pragma once

// The message loop's engine: event sources, timers, deadlines, deferred
// calls, the idle step and the quit request. It knows no window system.

#include <chrono>
#include <cstdint>
#include <deque>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/deferred_call.h"
#include "platform/core/loop_deadline.h"

namespace platform {

class EventSource;

// Every handler, callback and idle step runs wrapped: an exception escaping it
// goes to the exception handler and the loop goes on. Sources and timers may
// be added, removed or stopped from inside any handler; a timer stopped or a
// deadline cancelled inside a callback (its own or another's) does not fire
// afterwards.
class EventLoop {
 public:
  using Clock = std::chrono::steady_clock;
  using Callback = std::function<void()>;
  using TimerCallback = Callback;
  using ExceptionHandler = std::function<void(std::exception_ptr error)>;
  using TimerId = std::uint64_t;
  using DeferredId = std::uint64_t;
  using DeadlineId = std::uint64_t;

  static EventLoop& Instance();

  // The loop dispatches from `source` until it is removed; it does not own it.
  void AddSource(EventSource& source);
  void RemoveSource(EventSource& source);

  // A periodic timer on the monotonic clock, first expiry one interval from
  // now; expiries that pile up while the program is busy run `callback` once.
  // Throws EOutOfResources("Not enough timers available") when the system
  // cannot give one. Held through a PlatformTimer, by TTimer alone.
  TimerId StartTimer(std::chrono::milliseconds interval, TimerCallback callback);
  void StopTimer(TimerId id);

  // Deadlines the loop keeps itself on Clock, with no descriptor: they cannot
  // fail. After runs `callback` once, `delay` from now; Every runs it each
  // `period` (which must be positive), first one period from now, and runs it
  // once for expiries that pile up while the program is busy. Each lasts as
  // long as the handle it returns.
  [[nodiscard]] LoopDeadline After(Clock::duration delay, Callback callback);
  [[nodiscard]] LoopDeadline Every(Clock::duration period, Callback callback);

  // Runs `action` once the handler running now has returned, after the
  // events already waiting at a source and before any timer, unless the
  // handle it returns is gone by then.
  [[nodiscard]] DeferredCall Defer(Callback action);

  // Dispatches one waiting message (source events, then deferred calls, then
  // timers and due deadlines by turns) without waiting. Returns false when
  // none was waiting.
  bool DispatchOne();
  // Dispatches everything waiting, including what arrives meanwhile; never
  // waits and never runs the idle step.
  void ProcessPending();
  // Sleeps in poll() until a source has input, a timer expires or a deadline
  // is due; returns at once when something is waiting already.
  void WaitForMessage();

  // Runs until a quit is requested: dispatches while messages wait, runs
  // `idle` each time none is waiting, then sleeps until the next one. The quit
  // request stays set afterwards.
  void Run(const Callback& idle);

  // A modal loop: dispatches events and timers, with no idle step, until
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
  // Runs `action` as the loop runs its handlers: errors go to the handler.
  void Invoke(const Callback& action);

  // Whether the loop has dispatched or waited yet: until then the program is
  // still starting.
  bool Started() const { return started_; }

  // For tests and benchmarks: how often poll() has returned, and the time
  // left until a running timer's next expiry (nullopt for no such timer).
  std::uint64_t WakeUps() const { return wake_ups_; }
  std::optional<std::chrono::nanoseconds> TimeToNextExpiry(TimerId id) const;
  // For tests: sleeps in poll(), without dispatching, until the timer has an
  // expiry waiting for its dispatch; false when none has come within
  // `limit`, or there is no such timer.
  bool AwaitExpiry(TimerId id, std::chrono::milliseconds limit) const;
  // For tests: sleeps in poll(), without dispatching, until the deadline is
  // due, as the loop itself waits for one; false when it is not pending or
  // not due within `limit`.
  bool AwaitDue(const LoopDeadline& deadline, std::chrono::milliseconds limit) const;
  std::size_t TimerCount() const { return timers_.size(); }
  std::size_t DeadlineCount() const { return deadlines_.size(); }

 private:
  friend class DeferredCall;
  friend class LoopDeadline;
  struct Timer;
  struct Deadline {
    Clock::time_point due;
    Clock::duration period;  // zero for a one-shot deadline
    // Shared so that a callback stays alive while it runs, even when its
    // deadline is cancelled from inside it.
    std::shared_ptr<Callback> callback;
  };
  struct Deferred {
    DeferredId id;
    Callback action;
  };

  EventLoop() = default;
  ~EventLoop();
  bool DispatchSource();
  bool DispatchDeferred();
  bool DispatchTimed();
  bool DispatchTimer();
  bool DispatchDeadline();
  LoopDeadline Schedule(Clock::duration delay, Clock::duration period, Callback callback);
  void CancelDeferred(DeferredId id);
  bool DeferredWaiting(DeferredId id) const;
  void CancelDeadline(DeadlineId id);
  std::optional<Clock::time_point> DeadlineDue(DeadlineId id) const;
  bool DeadlineWaiting() const;
  int PollTimeout() const;
  void Report(std::exception_ptr error);

  bool quit_requested_ = false;
  bool started_ = false;
  std::vector<EventSource*> sources_;
  std::deque<Deferred> deferred_;
  DeferredId last_deferred_id_ = 0;
  std::map<TimerId, std::unique_ptr<Timer>> timers_;
  TimerId last_timer_id_ = 0;
  TimerId last_fired_ = 0;
  std::map<DeadlineId, Deadline> deadlines_;
  // Ordered by when they are due: the first is the next to fire.
  std::set<std::pair<Clock::time_point, DeadlineId>> schedule_;
  DeadlineId last_deadline_id_ = 0;
  bool deadline_fired_last_ = false;
  ExceptionHandler exception_handler_;
  std::uint64_t wake_ups_ = 0;
};

}  // namespace platform
