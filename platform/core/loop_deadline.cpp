#include "platform/core/loop_deadline.h"

#include <utility>

#include "platform/core/event_loop.h"

namespace platform {

LoopDeadline::LoopDeadline(LoopDeadline&& other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)), id_(std::exchange(other.id_, 0)) {}

LoopDeadline& LoopDeadline::operator=(LoopDeadline&& other) noexcept {
  if (this != &other) {
    Cancel();
    loop_ = std::exchange(other.loop_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void LoopDeadline::Cancel() {
  if (loop_ != nullptr)
    loop_->CancelDeadline(id_);
  loop_ = nullptr;
  id_ = 0;
}

std::optional<LoopDeadline::TimePoint> LoopDeadline::Due() const {
  if (loop_ == nullptr)
    return std::nullopt;
  return loop_->DeadlineDue(id_);
}

}  // namespace platform
