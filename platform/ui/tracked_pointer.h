#pragma once

// Where the pointer lies on a window, as the window's own crossing and
// motion events tell. A move of the window under a still pointer sends no
// motion, so once the window has moved, and no motion came since the notice
// of the move, the position is stale and is asked of the server once.

#include <optional>

#include "platform/core/geometry.h"

namespace platform {

class TrackedPointer {
 public:
  void Moved(TPoint point);
  void Entered(TPoint point);
  void Left();
  // A notice came that the window may have moved; what comes from now on
  // is in its new place.
  void WindowMayMove() { seen_since_move_notice_ = false; }
  // The window's position was read and had changed.
  void WindowMoved() { stale_ = stale_ || !seen_since_move_notice_; }

  // Whether the position is to be asked of the server before it is used.
  bool Stale() const { return position_.has_value() && stale_; }
  // The server's answer: where the pointer lies, or nullopt when not on the
  // window's screen.
  void Queried(std::optional<TPoint> point);

  // The position, while on a client area of this size.
  std::optional<TPoint> On(int client_width, int client_height) const;

 private:
  void Seen(std::optional<TPoint> position);

  std::optional<TPoint> position_;
  bool stale_ = false;
  bool seen_since_move_notice_ = false;
};

}  // namespace platform
