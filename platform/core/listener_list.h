#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>

#include "platform/core/subscription.h"

namespace platform {

// Listeners told of something, in the order they subscribed. A listener may
// subscribe or unsubscribe any listener while they are being told: one taken
// off meanwhile is not told, one added meanwhile is told from the next time
// on. A subscription may outlive the list.
template <typename... Args>
class ListenerList {
 public:
  using Listener = std::function<void(Args...)>;

  [[nodiscard]] Subscription Subscribe(Listener listener) {
    const std::uint64_t id = ++entries_->last_id;
    entries_->by_id.emplace(id, std::make_shared<Listener>(std::move(listener)));
    return Subscription([entries = std::weak_ptr<Entries>(entries_), id] {
      if (const auto held = entries.lock())
        held->by_id.erase(id);
    });
  }

  // Walks the listeners by id, looking each next one up afresh, so that no
  // copy of the list is made.
  void Notify(Args... args) const {
    const std::uint64_t newest = entries_->last_id;
    auto next = entries_->by_id.begin();
    while (next != entries_->by_id.end() && next->first <= newest) {
      const std::uint64_t id = next->first;
      // Held while it runs, in case it takes itself off.
      const std::shared_ptr<Listener> listener = next->second;
      (*listener)(args...);
      next = entries_->by_id.upper_bound(id);
    }
  }

 private:
  struct Entries {
    std::uint64_t last_id = 0;
    std::map<std::uint64_t, std::shared_ptr<Listener>> by_id;
  };
  std::shared_ptr<Entries> entries_ = std::make_shared<Entries>();
};

}  // namespace platform
