#pragma once

#include <functional>
#include <utility>

namespace platform {

// A listener's place on a list (ListenerList::Subscribe): destroying or
// reassigning the handle takes the listener off, also while the list is
// telling its listeners, and it hears nothing more. An empty handle holds
// nothing.
class Subscription {
 public:
  Subscription() = default;
  explicit Subscription(std::function<void()> unsubscribe) : unsubscribe_(std::move(unsubscribe)) {}
  ~Subscription() { Cancel(); }
  Subscription(Subscription&& other) noexcept
      : unsubscribe_(std::exchange(other.unsubscribe_, {})) {}
  Subscription& operator=(Subscription&& other) noexcept {
    if (this != &other) {
      Cancel();
      unsubscribe_ = std::exchange(other.unsubscribe_, {});
    }
    return *this;
  }
  Subscription(const Subscription&) = delete;
  Subscription& operator=(const Subscription&) = delete;

  void Cancel() {
    if (auto unsubscribe = std::exchange(unsubscribe_, {}))
      unsubscribe();
  }

 private:
  std::function<void()> unsubscribe_;
};

}  // namespace platform
