/*
 * Keeps one process-wide flag and notifies the subscribed listeners when its value really changes.
 */
#include "platform/core/composition_state.h"

#include <utility>

#include "platform/core/listener_list.h"

namespace platform {
namespace {

struct State {
  bool composited = false;
  ListenerList<> listeners;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

bool CompositionState::Composited() {
  return TheState().composited;
}

void CompositionState::Set(bool composited) {
  State& state = TheState();
  if (state.composited == composited)
    return;
  // Stored before the listeners are told, so that one calling Composited() reads the new value.
  state.composited = composited;
  state.listeners.Notify();
}

Subscription CompositionState::Subscribe(Listener listener) {
  return TheState().listeners.Subscribe(std::move(listener));
}

}  // namespace platform
