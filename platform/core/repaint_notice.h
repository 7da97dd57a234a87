#pragma once

// A window of the program has just sent a repaint to the screen. The windows
// raise it; whatever draws on the screen outside them listens (an overlay
// wipes its outlines), so neither side needs to know the other.

#include <functional>

#include "platform/core/subscription.h"

namespace platform {

class RepaintNotice {
 public:
  using Listener = std::function<void()>;

  [[nodiscard]] static Subscription Subscribe(Listener listener);
  static void Raise();
  // Whether any window has repainted yet: the first frame is on its way.
  static bool AnyRaised();
};

}  // namespace platform
