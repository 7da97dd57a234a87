/*
 * Passes a handle's cancelling and its query on to the loop, by the call's id.
 */
#include "platform/core/deferred_call.h"

#include "platform/core/event_loop.h"

namespace platform {

void DeferredCall::End(EventLoop& loop, std::uint64_t id) {
  loop.CancelDeferred(id);
}

bool DeferredCall::Pending() const {
  return HeldLoop() != nullptr && HeldLoop()->DeferredWaiting(HeldId());
}

}  // namespace platform
