#include "platform/ui/frame_placement.h"

#include <algorithm>
#include <utility>

namespace platform {

FramePlacement::FramePlacement(PlacementHost& host, const TRect& designed_outer)
    : host_(host),
      designed_(designed_outer),
      client_width_(std::max(1, designed_outer.Width())),
      client_height_(std::max(1, designed_outer.Height())) {}

void FramePlacement::FrameAnnounced(const FrameExtents& extents) {
  extents_ = extents;
  extents_known_ = true;
}

// Without a frame announced by now the client takes the whole designed
// size, and the first announcement that comes later sizes it again.
void FramePlacement::Show() {
  if (!geometry_applied_) {
    geometry_applied_ = extents_known_;
    ApplyDesignedGeometry();
  }
  shown_ = true;
  awaiting_map_ = true;
}

void FramePlacement::Hide() {
  shown_ = false;
  EndMapWait();
}

void FramePlacement::ApplyDesignedGeometry() {
  client_width_ = std::max(1, designed_.Width() - extents_.left - extents_.right);
  client_height_ = std::max(1, designed_.Height() - extents_.top - extents_.bottom);
  host_.RequestClientGeometry(
      TRect::FromSize(designed_.left, designed_.top, client_width_, client_height_));
  host_.ClientResized();
}

void FramePlacement::MoveResize(const TRect& outer) {
  designed_ = outer;
  if (!shown_) {
    client_origin_ = {outer.left + extents_.left, outer.top + extents_.top};
    geometry_applied_ = false;
  }
  ApplyDesignedGeometry();
}

void FramePlacement::PositionNotice() {
  Changed(kPosition);
}

// Only the server's own configure notices tell the size.
void FramePlacement::ServerConfigured(int client_width, int client_height) {
  const bool resized = client_width != client_width_ || client_height != client_height_;
  client_width_ = client_width;
  client_height_ = client_height;
  if (resized) {
    Report();
    host_.ClientResized();
  }
}

void FramePlacement::FrameNotice() {
  Changed(kExtents);
}

// Gone, the frame is gone with it.
void FramePlacement::FrameRemoved() {
  extents_ = FrameExtents{};
  extents_known_ = false;
  Changed(kPosition);
}

void FramePlacement::StateNotice() {
  Changed(kState);
}

// A window manager that keeps the window iconic from the start sets WM_STATE
// and never maps it.
void FramePlacement::WindowManagerStateNotice() {
  EndMapWait();
  Changed(kState);
}

// A window manager sends its notices of a change in bursts (a reparent, a
// configure or two, the frame, the state); the server is asked once per
// burst, after the events already waiting and before any timer, instead of
// once per notice.
void FramePlacement::Changed(unsigned what) {
  stale_ |= what;
  if ((what & kPosition) != 0)
    host_.WindowMayMove();
  if (!awaiting_map_)
    host_.RefreshSoon();
}

// From the map request on, the window manager's notices come in one burst
// that ends with the map and, with it, the first exposure: the placement is
// read once after that, so the first frame waits on none of its replies.
void FramePlacement::EndMapWait() {
  if (!std::exchange(awaiting_map_, false))
    return;
  host_.MapWaitEnded();
  if (stale_ != 0)
    host_.RefreshSoon();
}

// In the order the notices would have been read one by one: the position is
// read and told before a new state, so that a move just before a minimise is
// kept as the restored position.
void FramePlacement::Refresh() {
  const unsigned stale = std::exchange(stale_, 0u);
  if (destroyed_)
    return;
  if ((stale & kExtents) != 0)
    RefreshFrame();
  if ((stale & kPosition) != 0)
    RefreshPosition();
  Report();
  if ((stale & kState) != 0) {
    minimized_ = host_.ReadMinimized();
    RefreshPosition();
    Report();
  }
}

// A value that cannot be a frame is ignored.
void FramePlacement::RefreshFrame() {
  if (const auto extents = host_.ReadFrameExtents())
    FrameAnnounced(*extents);
  if (!geometry_applied_ && shown_) {
    geometry_applied_ = true;
    ApplyDesignedGeometry();
  }
}

// Minimised, the window keeps reporting where it will be restored to.
void FramePlacement::RefreshPosition() {
  if (minimized_)
    return;
  const std::optional<TPoint> origin = host_.ReadClientOrigin();
  if (!origin)
    return;
  const bool moved = *origin != client_origin_;
  client_origin_ = *origin;
  if (moved)
    host_.WindowMoved();
}

void FramePlacement::Report() {
  if (minimized_)
    return;
  host_.ReportPlacement(
      client_origin_,
      TRect::FromSize(client_origin_.x - extents_.left, client_origin_.y - extents_.top,
                      client_width_ + extents_.left + extents_.right,
                      client_height_ + extents_.top + extents_.bottom));
}

}  // namespace platform
