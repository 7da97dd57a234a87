/*
 * Looks up and destroys the components an owner holds in order of insertion.
 */
#include "platform/core/component.h"

namespace platform {

TComponent::~TComponent() {
  DestroyComponents();
}

TComponent* TComponent::FindComponent(const std::string& name) const {
  for (const auto& component : components_) {
    if (component->Name() == name)
      return component.get();
  }
  return nullptr;
}

void TComponent::InsertComponent(std::unique_ptr<TComponent> component) {
  components_.push_back(std::move(component));
}

void TComponent::DestroyComponents() {
  while (!components_.empty()) {
    // Taken off the list before it is destroyed, so the owner no longer lists a component whose
    // destructor is running.
    std::unique_ptr<TComponent> last = std::move(components_.back());
    components_.pop_back();
    last.reset();
  }
}

}  // namespace platform
