#pragma once

#include <cstdint>

namespace platform {

class EventLoop;

// A call the loop runs once the running handler has returned
// (EventLoop::Defer). Destroying or reassigning the handle cancels it, also
// from inside another call; an empty handle holds nothing.
class DeferredCall {
 public:
  DeferredCall() = default;
  ~DeferredCall() { Cancel(); }
  DeferredCall(DeferredCall&& other) noexcept;
  DeferredCall& operator=(DeferredCall&& other) noexcept;
  DeferredCall(const DeferredCall&) = delete;
  DeferredCall& operator=(const DeferredCall&) = delete;

  void Cancel();
  // Waiting to run: false once it has started running.
  bool Pending() const;

 private:
  friend class EventLoop;
  DeferredCall(EventLoop& loop, std::uint64_t id) : loop_(&loop), id_(id) {}

  EventLoop* loop_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace platform
