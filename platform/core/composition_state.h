#pragma once

// Whether a compositing manager shows the windows, as the drawing layer
// learns it. While one does, every top-level window draws into a picture of
// its own that the manager blends onto the screen: drawing on the screen
// outside the windows' own painting never lands on their pixels. Windows use
// that to skip sending pixels the screen already shows.

#include <functional>

#include "platform/core/subscription.h"

namespace platform {

class CompositionState {
 public:
  using Listener = std::function<void()>;

  // False until the drawing layer says otherwise.
  static bool Composited();
  // Listeners hear of every change, and of nothing else.
  static void Set(bool composited);
  [[nodiscard]] static Subscription Subscribe(Listener listener);
};

}  // namespace platform
