/*
 * Passes a deadline handle's cancellation and due-time query to the loop by id; an empty handle
 * yields nullopt.
 */
#include "platform/core/loop_deadline.h"

#include "platform/core/event_loop.h"

namespace platform {

void LoopDeadline::End(EventLoop& loop, std::uint64_t id) {
  loop.CancelDeadline(id);
}

std::optional<LoopDeadline::TimePoint> LoopDeadline::Due() const {
  if (HeldLoop() == nullptr)
    return std::nullopt;
  return HeldLoop()->DeadlineDue(HeldId());
}

}  // namespace platform
