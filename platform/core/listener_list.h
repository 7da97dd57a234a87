#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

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

  void Notify(Args... args) const {
    std::vector<std::uint64_t> ids;
    for (const auto& [id, listener] : entries_->by_id)
      ids.push_back(id);
    for (const std::uint64_t id : ids) {
      const auto found = entries_->by_id.find(id);
      if (found == entries_->by_id.end())
        continue;
      // Held while it runs, in case it takes itself off.
      const std::shared_ptr<Listener> listener = found->second;
      (*listener)(args...);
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
