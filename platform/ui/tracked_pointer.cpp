/*
 * Keeps the last known pointer position and whether it can still be relied on; events and server
 * answers both replace it and clear the stale mark.
 */
#include "platform/ui/tracked_pointer.h"

namespace platform {

void TrackedPointer::Moved(TPoint point) {
  Seen(point);
}

void TrackedPointer::Entered(TPoint point) {
  Seen(point);
}

void TrackedPointer::Left() {
  Seen(std::nullopt);
}

void TrackedPointer::Seen(std::optional<TPoint> position) {
  position_ = position;
  stale_ = false;
  seen_since_move_notice_ = true;
}

// Leaves seen_since_move_notice_ alone, since an answer is not an event.
void TrackedPointer::Queried(std::optional<TPoint> point) {
  position_ = point;
  stale_ = false;
}

std::optional<TPoint> TrackedPointer::On(int client_width, int client_height) const {
  if (!position_ || position_->x < 0 || position_->y < 0 || position_->x >= client_width ||
      position_->y >= client_height)
    return std::nullopt;
  return position_;
}

}  // namespace platform
