#pragma once

#include <cstdint>

#include "platform/core/loop_handle.h"

namespace platform {

// A call the loop runs once the running handler has returned
// (EventLoop::Defer). Destroying or reassigning the handle cancels it, also
// from inside another call.
class DeferredCall : public LoopHandle<DeferredCall> {
 public:
  DeferredCall() = default;

  // Waiting to run: false once it has started running.
  bool Pending() const;

 private:
  friend class EventLoop;
  friend class LoopHandle<DeferredCall>;
  DeferredCall(EventLoop& loop, std::uint64_t id) : LoopHandle(loop, id) {}
  static void End(EventLoop& loop, std::uint64_t id);
};

}  // namespace platform
