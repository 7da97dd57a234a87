#include "platform/core/deferred_call.h"

#include <utility>

#include "platform/core/event_loop.h"

namespace platform {

DeferredCall::DeferredCall(DeferredCall&& other) noexcept
    : loop_(std::exchange(other.loop_, nullptr)), id_(std::exchange(other.id_, 0)) {}

DeferredCall& DeferredCall::operator=(DeferredCall&& other) noexcept {
  if (this != &other) {
    Cancel();
    loop_ = std::exchange(other.loop_, nullptr);
    id_ = std::exchange(other.id_, 0);
  }
  return *this;
}

void DeferredCall::Cancel() {
  if (loop_ != nullptr)
    loop_->CancelDeferred(id_);
  loop_ = nullptr;
  id_ = 0;
}

bool DeferredCall::Pending() const {
  return loop_ != nullptr && loop_->DeferredWaiting(id_);
}

}  // namespace platform
