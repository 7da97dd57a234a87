#include "platform/core/composition_state.h"

#include <map>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct State {
  bool composited = false;
  CompositionState::Id last_id = 0;
  std::map<CompositionState::Id, std::shared_ptr<CompositionState::Listener>> listeners;
};

State& TheState() {
  static State state;
  return state;
}

}  // namespace

bool CompositionState::Composited() {
  return TheState().composited;
}

// Copies first: a listener may subscribe or unsubscribe.
void CompositionState::Set(bool composited) {
  State& state = TheState();
  if (state.composited == composited)
    return;
  state.composited = composited;
  std::vector<std::shared_ptr<Listener>> now;
  for (const auto& [id, listener] : state.listeners)
    now.push_back(listener);
  for (const auto& listener : now)
    (*listener)();
}

CompositionState::Id CompositionState::Subscribe(Listener listener) {
  State& state = TheState();
  const Id id = ++state.last_id;
  state.listeners.emplace(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void CompositionState::Unsubscribe(Id id) {
  TheState().listeners.erase(id);
}

}  // namespace platform
