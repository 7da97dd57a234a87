#pragma once

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <deque>
#include <functional>
#include <stdexcept>

#include "platform/core/event_loop.h"
#include "platform/core/event_source.h"

namespace coretest {

// An event source over a pipe, registered with the loop while it lives. Like
// a window system's connection it reads everything the pipe holds into its
// own queue when asked whether anything waits, so an event may wait with the
// pipe already empty.
class PipeSource : public platform::EventSource {
 public:
  using Handler = std::function<void(long value)>;

  PipeSource() {
    if (pipe2(fds_, O_NONBLOCK | O_CLOEXEC) != 0)
      throw std::runtime_error("no pipe for the test's event source");
    platform::EventLoop::Instance().AddSource(*this);
  }
  ~PipeSource() override {
    platform::EventLoop::Instance().RemoveSource(*this);
    close(fds_[0]);
    close(fds_[1]);
  }

  void SetHandler(Handler handler) { handler_ = std::move(handler); }

  // Writes `value` into the pipe; the loop sees it from now on.
  void Post(long value) {
    if (write(fds_[1], &value, sizeof value) != sizeof value)
      throw std::runtime_error("the test's event source is full");
  }

  // Takes the source out of the loop; from now on any question the loop asks
  // of it is counted.
  void Remove() {
    platform::EventLoop::Instance().RemoveSource(*this);
    removed_ = true;
  }
  int AskedAfterRemoval() const { return asked_after_removal_; }

  // How many events it has read from the pipe but not yet dispatched.
  std::size_t Queued() const { return queue_.size(); }

  int FileDescriptor() const override {
    Count();
    return fds_[0];
  }

  bool Pending() override {
    Count();
    long value = 0;
    while (read(fds_[0], &value, sizeof value) == sizeof value)
      queue_.push_back(value);
    return !queue_.empty();
  }

  void DispatchOne() override {
    Count();
    if (queue_.empty() && !Pending())
      return;
    const long value = queue_.front();
    queue_.pop_front();
    if (handler_)
      handler_(value);
  }

 private:
  void Count() const { asked_after_removal_ += removed_ ? 1 : 0; }

  int fds_[2] = {-1, -1};
  std::deque<long> queue_;
  Handler handler_;
  bool removed_ = false;
  mutable int asked_after_removal_ = 0;
};

}  // namespace coretest
