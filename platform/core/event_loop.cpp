/*
 * Runs handlers one at a time: DispatchOne tries the sources, then the deferred calls, then timers
 * and deadlines, and stops at the first that had work. Run and RunModal repeat this and sleep in
 * WaitForMessage when nothing is waiting. Timers are kernel descriptors that poll() watches, while
 * deadlines live in deadlines_ by id and in schedule_ by due time, and the two must change
 * together. Callbacks go through Invoke, which hands their errors to Report.
 */
#include "platform/core/event_loop.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/core/event_source.h"
#include "platform/core/exceptions.h"
#include "platform/core/program_name.h"

namespace platform {

// Owns its descriptor: erasing the entry closes it, which also stops the timer. A copy would close
// it twice.
struct EventLoop::Timer {
  explicit Timer(int descriptor, TimerCallback action)
      : fd(descriptor), callback(std::make_shared<TimerCallback>(std::move(action))) {}
  ~Timer() { close(fd); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Reads and clears the expiries so far; several count as one.
  bool Expired() const {
    std::uint64_t expirations = 0;
    // The descriptor is non-blocking, so with no expiry waiting the read fails at once instead of
    // stalling the loop.
    return read(fd, &expirations, sizeof expirations) == sizeof expirations && expirations > 0;
  }

  int fd;
  // Shared so that a callback stays alive while it runs, even when its timer
  // is stopped from inside it.
  std::shared_ptr<TimerCallback> callback;
};

namespace {

timespec ToTimespec(std::chrono::nanoseconds duration) {
  // 1500 ms becomes 1 s and 500,000,000 ns, since tv_nsec must stay below a full second.
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(duration);
  return {static_cast<time_t>(seconds.count()), static_cast<long>((duration - seconds).count())};
}

[[noreturn]] void ThrowNoTimer() {
  throw EOutOfResources("Not enough timers available");
}

}  // namespace

// Never destroyed: components held by globals stop their timers after main()
// has returned, when a static loop would already be gone.
EventLoop& EventLoop::Instance() {
  static EventLoop& instance = *new EventLoop;
  return instance;
}

EventLoop::~EventLoop() = default;

void EventLoop::AddSource(EventSource& source) {
  // Adding a source again changes nothing, so one RemoveSource is enough.
  if (std::find(sources_.begin(), sources_.end(), &source) == sources_.end())
    sources_.push_back(&source);
}

void EventLoop::RemoveSource(EventSource& source) {
  std::erase(sources_, &source);
}

EventLoop::TimerId EventLoop::StartTimer(std::chrono::milliseconds interval,
                                         TimerCallback callback) {
  // timerfd_settime() takes a zero first expiry as an order to disarm, so a zero interval would
  // never fire.
  if (interval.count() <= 0)
    throw std::invalid_argument("timer interval must be positive");
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0)
    ThrowNoTimer();
  // From here the Timer owns the descriptor, so the throw below closes it.
  auto timer = std::make_unique<Timer>(fd, std::move(callback));
  const timespec period = ToTimespec(interval);
  const itimerspec schedule{period, period};
  if (timerfd_settime(fd, 0, &schedule, nullptr) != 0)
    ThrowNoTimer();
  // Ids count up from 1, so a stopped timer's id does not come to name a later one, and the
  // initial last_fired_ of 0 sorts before every timer.
  const TimerId id = ++last_timer_id_;
  timers_.emplace(id, std::move(timer));
  return id;
}

void EventLoop::StopTimer(TimerId id) {
  timers_.erase(id);
}

LoopDeadline EventLoop::After(Clock::duration delay, Callback callback) {
  return Schedule(delay, Clock::duration::zero(), std::move(callback));
}

LoopDeadline EventLoop::Every(Clock::duration period, Callback callback) {
  // Zero is the mark of a one-shot deadline, and DispatchDeadline divides by the period.
  if (period <= Clock::duration::zero())
    throw std::invalid_argument("deadline period must be positive");
  return Schedule(period, period, std::move(callback));
}

LoopDeadline EventLoop::Schedule(Clock::duration delay, Clock::duration period, Callback callback) {
  const DeadlineId id = ++last_deadline_id_;
  const Clock::time_point due = Clock::now() + delay;
  deadlines_.emplace(id, Deadline{due, period, std::make_shared<Callback>(std::move(callback))});
  // The id in the pair lets deadlines due at the same instant share the set; they then fire in the
  // order they were made.
  schedule_.emplace(due, id);
  return LoopDeadline(*this, id);
}

void EventLoop::CancelDeadline(DeadlineId id) {
  const auto it = deadlines_.find(id);
  if (it == deadlines_.end())
    return;
  // The pair must equal the scheduled one, so it is built from the stored due time before that
  // entry is erased.
  schedule_.erase({it->second.due, id});
  deadlines_.erase(it);
}

std::optional<EventLoop::Clock::time_point> EventLoop::DeadlineDue(DeadlineId id) const {
  const auto it = deadlines_.find(id);
  if (it == deadlines_.end())
    return std::nullopt;
  return it->second.due;
}

bool EventLoop::AwaitExpiry(TimerId id, std::chrono::milliseconds limit) const {
  const auto it = timers_.find(id);
  if (it == timers_.end())
    return false;
  pollfd timer{it->second->fd, POLLIN, 0};
  const auto give_up = Clock::now() + limit;
  while (true) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(give_up - Clock::now()).count();
    // poll() leaves the expiry unread, so the loop still finds it afterwards. After a signal the
    // wait resumes with only the time left until give_up.
    const int ready = poll(&timer, 1, static_cast<int>(std::clamp<long>(left, 0, INT_MAX)));
    if (ready > 0)
      return true;
    if (ready == 0 || errno != EINTR)
      return false;
  }
}

bool EventLoop::AwaitDue(const LoopDeadline& deadline, std::chrono::milliseconds limit) const {
  const std::optional<Clock::time_point> due = deadline.Due();
  if (!due)
    return false;
  const Clock::time_point give_up = Clock::now() + limit;
  while (Clock::now() < *due) {
    if (Clock::now() >= give_up)
      return false;
    // Rounded up, as the loop's own timeout is, so that poll() returns with
    // the deadline due.
    const auto wait =
        std::chrono::ceil<std::chrono::milliseconds>(std::min(*due, give_up) - Clock::now());
    // With no descriptors poll() is a plain sleep; if a signal cuts it short, the loop condition
    // tests the time again.
    poll(nullptr, 0, static_cast<int>(std::clamp<long>(wait.count(), 0, INT_MAX)));
  }
  return true;
}

std::optional<std::chrono::nanoseconds> EventLoop::TimeToNextExpiry(TimerId id) const {
  const auto it = timers_.find(id);
  itimerspec schedule{};
  if (it == timers_.end() || timerfd_gettime(it->second->fd, &schedule) != 0)
    return std::nullopt;
  return std::chrono::seconds(schedule.it_value.tv_sec) +
         std::chrono::nanoseconds(schedule.it_value.tv_nsec);
}

bool EventLoop::DispatchOne() {
  started_ = true;
  // The chain stops at the first success, so one call dispatches one message, and a deferred call
  // gets its turn only when no source is pending.
  return DispatchSource() || DispatchDeferred() || DispatchTimed();
}

void EventLoop::ProcessPending() {
  while (DispatchOne()) {
  }
}

DeferredCall EventLoop::Defer(Callback action) {
  const DeferredId id = ++last_deferred_id_;
  deferred_.push_back({id, std::move(action)});
  return DeferredCall(*this, id);
}

void EventLoop::CancelDeferred(DeferredId id) {
  std::erase_if(deferred_, [id](const Deferred& call) { return call.id == id; });
}

bool EventLoop::DeferredWaiting(DeferredId id) const {
  return std::any_of(deferred_.begin(), deferred_.end(),
                     [id](const Deferred& call) { return call.id == id; });
}

bool EventLoop::DispatchSource() {
  // A copy: a handler may add or remove sources.
  const std::vector<EventSource*> sources = sources_;
  for (EventSource* source : sources) {
    // Looked up in the live list before it is touched, since the copy may still hold a source
    // removed meanwhile.
    if (std::find(sources_.begin(), sources_.end(), source) == sources_.end() || !source->Pending())
      continue;
    Invoke([source] { source->DispatchOne(); });
    return true;
  }
  return false;
}

bool EventLoop::DispatchDeferred() {
  if (deferred_.empty())
    return false;
  // Moved out and popped before it runs: DeferredWaiting is false by then, and the action can
  // defer or cancel calls without disturbing itself.
  const Callback action = std::move(deferred_.front().action);
  deferred_.pop_front();
  Invoke(action);
  return true;
}

// Timers and deadlines take turns, so that neither kind starves the other.
bool EventLoop::DispatchTimed() {
  if (deadline_fired_last_)
    return DispatchTimer() || DispatchDeadline();
  return DispatchDeadline() || DispatchTimer();
}

// Takes the timers round-robin, starting after the one that fired last, so a
// busy timer cannot starve the others.
bool EventLoop::DispatchTimer() {
  // upper_bound also works when the timer that fired last is gone. With timers 1, 3 and 5 and 3
  // fired last, they are tried as 5, 1, 3.
  auto it = timers_.upper_bound(last_fired_);
  for (std::size_t visited = 0; visited < timers_.size(); ++visited, ++it) {
    if (it == timers_.end())
      it = timers_.begin();
    // The test consumes the expiry, so a timer that passes it has to run its callback now.
    if (!it->second->Expired())
      continue;
    // Recorded before the callback runs, since that may stop this timer and leave `it` dangling.
    last_fired_ = it->first;
    deadline_fired_last_ = false;
    const std::shared_ptr<TimerCallback> callback = it->second->callback;
    Invoke(*callback);
    return true;
  }
  return false;
}

// The earliest due deadline fires. A repeating one moves on to its first
// expiry after now, keeping its phase: those it missed run no callback.
bool EventLoop::DispatchDeadline() {
  if (!DeadlineWaiting())
    return false;
  const auto [due, id] = *schedule_.begin();
  schedule_.erase(schedule_.begin());
  // Not checked against end(): each id in schedule_ has its entry in deadlines_.
  const auto it = deadlines_.find(id);
  const std::shared_ptr<Callback> callback = it->second.callback;
  const Clock::duration period = it->second.period;
  if (period == Clock::duration::zero()) {
    // Gone before its callback runs, so a one-shot deadline no longer counts as pending inside it.
    deadlines_.erase(it);
  } else {
    // Due at 100 ms with a period of 50 ms, and now at 230 ms: (230 - 100) / 50 gives 2 missed, so
    // the next is due at 100 + 3 * 50 = 250 ms.
    const auto missed = (Clock::now() - due) / period;
    it->second.due = due + (missed + 1) * period;
    schedule_.emplace(it->second.due, id);
  }
  deadline_fired_last_ = true;
  Invoke(*callback);
  return true;
}

bool EventLoop::DeadlineWaiting() const {
  return !schedule_.empty() && schedule_.begin()->first <= Clock::now();
}

// Until the next deadline, rounded up so that poll() returns with it due;
// no limit without one.
int EventLoop::PollTimeout() const {
  if (schedule_.empty())
    return -1;
  const auto left =
      std::chrono::ceil<std::chrono::milliseconds>(schedule_.begin()->first - Clock::now());
  // A deadline that came due since the caller's check leaves a negative rest. It becomes 0,
  // because poll() takes a negative timeout as no limit.
  return static_cast<int>(std::clamp<std::chrono::milliseconds::rep>(left.count(), 0, INT_MAX));
}

void EventLoop::WaitForMessage() {
  started_ = true;
  // Neither deferred calls nor deadlines have a descriptor to wake poll(), so both are checked
  // before sleeping.
  if (!deferred_.empty() || DeadlineWaiting())
    return;
  std::vector<pollfd> fds;
  fds.reserve(sources_.size() + timers_.size());
  for (EventSource* source : sources_) {
    if (source->Pending())
      return;
    fds.push_back({source->FileDescriptor(), POLLIN, 0});
  }
  for (const auto& [id, timer] : timers_)
    fds.push_back({timer->fd, POLLIN, 0});
  poll(fds.data(), fds.size(), PollTimeout());
  ++wake_ups_;
}

void EventLoop::Run(const Callback& idle) {
  while (!quit_requested_) {
    if (DispatchOne())
      continue;
    if (idle)
      Invoke(idle);
    // Tested again because the idle step may have requested the quit, and sleeping then could
    // delay the end indefinitely.
    if (!quit_requested_)
      WaitForMessage();
  }
}

void EventLoop::RunModal(const std::function<bool()>& done) {
  // quit_requested_ is not consulted, so a quit alone does not end this loop; `done` is asked
  // again after each message or wake-up.
  while (!done()) {
    if (!DispatchOne())
      WaitForMessage();
  }
}

void EventLoop::SetExceptionHandler(ExceptionHandler handler) {
  exception_handler_ = std::move(handler);
}

void EventLoop::Invoke(const Callback& action) {
  InvokeReporting(action, [this](std::exception_ptr error) { Report(error); });
}

void EventLoop::Report(std::exception_ptr error) {
  if (exception_handler_) {
    // A copy, so that the handler may replace exception_handler_ while it runs.
    const ExceptionHandler handler = exception_handler_;
    try {
      handler(error);
      return;
    } catch (...) {
      // An error thrown by the handler itself takes the place of the first one and is printed
      // below, not handed to the handler again.
      error = std::current_exception();
    }
  }
  try {
    // Rethrown so that the catch clauses can sort it by type; EAbort ends here without output.
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "%s: %s\n", kProgramName, e.what());
  } catch (...) {
    std::fprintf(stderr, "%s: unknown error\n", kProgramName);
  }
}

}  // namespace platform
