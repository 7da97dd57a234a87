/*
 * Hands X events and timer expiries to their callbacks, one for each DispatchOne. Timers are
 * timerfd descriptors, so WaitForMessage can sleep in one poll() on them and the X connection
 * together. Run and RunModal sleep only after DispatchOne has found nothing. Window handlers,
 * timer callbacks and the idle step go through Invoke, with Report as the place for their errors.
 */
#include "platform/event_loop.h"

#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "platform/exceptions.h"
#include "platform/x_connection.h"

namespace platform {

// Owns its descriptor: erasing the timer from the map closes it, and a copy would close it twice.
struct EventLoop::Timer {
  explicit Timer(int descriptor, TimerCallback action)
      : fd(descriptor), callback(std::make_shared<TimerCallback>(std::move(action))) {}
  ~Timer() { close(fd); }
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // Reads and clears the expiries so far; several count as one.
  bool Expired() const {
    std::uint64_t expirations = 0;
    // The descriptor is non-blocking, so with no expiry due the read fails at once instead of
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
  // Splits off whole seconds, as tv_nsec must stay below one second: 1500 ms becomes 1 s and
  // 500000000 ns.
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

// Defined here because destroying the map of timers needs the complete Timer type.
EventLoop::~EventLoop() = default;

void EventLoop::SetWindowHandler(::Window window, XEventHandler handler) {
  window_handlers_[window] = std::make_shared<XEventHandler>(std::move(handler));
}

void EventLoop::RemoveWindowHandler(::Window window) {
  window_handlers_.erase(window);
}

EventLoop::TimerId EventLoop::StartTimer(std::chrono::milliseconds interval,
                                         TimerCallback callback) {
  // timerfd takes a zero first expiry as a request to disarm, so such a timer would never fire.
  if (interval.count() <= 0)
    throw std::invalid_argument("timer interval must be positive");
  const int fd = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  if (fd < 0)
    ThrowNoTimer();
  // Takes ownership of the descriptor before the next step that can fail, so the throw below
  // closes it.
  auto timer = std::make_unique<Timer>(fd, std::move(callback));
  const timespec period = ToTimespec(interval);
  const itimerspec schedule{period, period};
  if (timerfd_settime(fd, 0, &schedule, nullptr) != 0)
    ThrowNoTimer();
  // Ids start at 1 and are not reused, so stopping an id that is already gone cannot hit a newer
  // timer.
  const TimerId id = ++last_timer_id_;
  timers_.emplace(id, std::move(timer));
  return id;
}

void EventLoop::StopTimer(TimerId id) {
  timers_.erase(id);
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
  return DispatchXEvent() || DispatchTimer();
}

void EventLoop::ProcessPending() {
  while (DispatchOne()) {
  }
}

bool EventLoop::DispatchXEvent() {
  Display* display = XDisplay();
  // XNextEvent blocks on an empty queue, hence the check. QLength looks only at events already
  // read; XPending also flushes requests and reads from the connection.
  if (QLength(display) == 0 && XPending(display) == 0)
    return false;
  XEvent event;
  XNextEvent(display, &event);
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return true;
  }
  // Generic events have no window field, so the lookup by xany.window below would make no sense
  // for them.
  if (event.type == GenericEvent)
    return true;
  if (event_filter_) {
    // Runs a copy, since the filter may call SetEventFilter and replace itself while it runs.
    const EventFilter filter = event_filter_;
    if (filter(event))
      return true;
  }
  const auto it = window_handlers_.find(event.xany.window);
  if (it == window_handlers_.end())
    return true;
  // Holds the handler while it runs, even if it removes or replaces itself in the map.
  const std::shared_ptr<XEventHandler> handler = it->second;
  Invoke([&] { (*handler)(event); });
  return true;
}

// Takes the timers round-robin, starting after the one that fired last, so a
// busy timer cannot starve the others.
bool EventLoop::DispatchTimer() {
  // With timers 1, 2 and 5 and last_fired_ 2, the order is 5, 1, 2. This works even when the last
  // one fired has been stopped since.
  auto it = timers_.upper_bound(last_fired_);
  for (std::size_t visited = 0; visited < timers_.size(); ++visited, ++it) {
    if (it == timers_.end())
      it = timers_.begin();
    if (!it->second->Expired())
      continue;
    last_fired_ = it->first;
    const std::shared_ptr<TimerCallback> callback = it->second->callback;
    Invoke(*callback);
    return true;
  }
  return false;
}

void EventLoop::WaitForMessage() {
  Display* display = XDisplay();
  // Events Xlib has already queued no longer make the connection readable, so poll() would sleep
  // past them. XPending also sends out buffered requests before the sleep.
  if (QLength(display) > 0 || XPending(display) > 0)
    return;
  std::vector<pollfd> fds;
  fds.reserve(timers_.size() + 1);
  fds.push_back({ConnectionNumber(display), POLLIN, 0});
  for (const auto& [id, timer] : timers_)
    fds.push_back({timer->fd, POLLIN, 0});
  poll(fds.data(), fds.size(), -1);
  ++wake_ups_;
}

void EventLoop::Run(const std::function<void()>& idle) {
  while (!quit_requested_) {
    if (DispatchOne())
      continue;
    if (idle)
      Invoke(idle);
    // The idle step may have requested the quit; sleeping then would delay the end until some
    // later message.
    if (!quit_requested_)
      WaitForMessage();
  }
}

void EventLoop::RunModal(const std::function<bool()>& done) {
  while (!done()) {
    if (!DispatchOne())
      WaitForMessage();
  }
}

void EventLoop::SetExceptionHandler(ExceptionHandler handler) {
  exception_handler_ = std::move(handler);
}

EventLoop::EventFilter EventLoop::SetEventFilter(EventFilter filter) {
  EventFilter previous = std::move(event_filter_);
  event_filter_ = std::move(filter);
  return previous;
}

void EventLoop::Invoke(const std::function<void()>& action) {
  InvokeReporting(action, [this](std::exception_ptr error) { Report(error); });
}

void EventLoop::Report(std::exception_ptr error) {
  if (exception_handler_) {
    // Copied so that the handler may install another one while it runs.
    const ExceptionHandler handler = exception_handler_;
    try {
      handler(error);
      return;
    } catch (...) {
      // A handler that throws has its own error printed below in place of the one it was given.
      error = std::current_exception();
    }
  }
  // EAbort is itself a std::exception, so its clause has to come first for it to stay silent.
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "hoverpulse: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "hoverpulse: unknown error\n");
  }
}

}  // namespace platform
