#pragma once

// Whether a compositing manager shows the windows, as the drawing layer
// learns it. While one does, every top-level window draws into a picture of
// its own that the manager blends onto the screen: drawing on the screen
// outside the windows' own painting never lands on their pixels. Windows use
// that to skip sending pixels the screen already shows.

#include <cstdint>
#include <functional>

namespace platform {

class CompositionState {
 public:
  using Listener = std::function<void()>;
  using Id = std::uint64_t;

  // False until the drawing layer says otherwise.
  static bool Composited();
  // Listeners hear of every change, and of nothing else.
  static void Set(bool composited);
  static Id Subscribe(Listener listener);
  static void Unsubscribe(Id id);
};

}  // namespace platform
