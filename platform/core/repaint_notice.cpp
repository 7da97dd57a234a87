#include "platform/core/repaint_notice.h"

#include <map>
#include <memory>
#include <vector>

namespace platform {
namespace {

struct Listeners {
  RepaintNotice::Id last_id = 0;
  bool raised = false;
  std::map<RepaintNotice::Id, std::shared_ptr<RepaintNotice::Listener>> by_id;
};

Listeners& TheListeners() {
  static Listeners listeners;
  return listeners;
}

}  // namespace

RepaintNotice::Id RepaintNotice::Subscribe(Listener listener) {
  Listeners& listeners = TheListeners();
  const Id id = ++listeners.last_id;
  listeners.by_id.emplace(id, std::make_shared<Listener>(std::move(listener)));
  return id;
}

void RepaintNotice::Unsubscribe(Id id) {
  TheListeners().by_id.erase(id);
}

// Copies first: a listener may subscribe or unsubscribe.
void RepaintNotice::Raise() {
  TheListeners().raised = true;
  std::vector<std::shared_ptr<Listener>> now;
  for (const auto& [id, listener] : TheListeners().by_id)
    now.push_back(listener);
  for (const auto& listener : now)
    (*listener)();
}

bool RepaintNotice::AnyRaised() {
  return TheListeners().raised;
}

}  // namespace platform
