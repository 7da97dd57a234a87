/*
 * Keeps one process-wide notice, a flag and a listener list, created on first use.
 */
#include "platform/core/repaint_notice.h"

#include <utility>

#include "platform/core/listener_list.h"

namespace platform {
namespace {

struct Notice {
  bool raised = false;
  ListenerList<> listeners;
};

Notice& TheNotice() {
  static Notice notice;
  return notice;
}

}  // namespace

Subscription RepaintNotice::Subscribe(Listener listener) {
  return TheNotice().listeners.Subscribe(std::move(listener));
}

void RepaintNotice::Raise() {
  // Set before the listeners run, so one calling AnyRaised() already gets true.
  TheNotice().raised = true;
  TheNotice().listeners.Notify();
}

bool RepaintNotice::AnyRaised() {
  return TheNotice().raised;
}

}  // namespace platform
