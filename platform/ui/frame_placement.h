#pragma once

// Where a top-level window and its window-manager frame lie, kept from the
// notices the window system sends and read from the server only when they
// say it changed: once per burst of notices, in the order they would have
// been read one by one. The window system's side does the reading and the
// asking, through the host.

#include <optional>

#include "platform/core/geometry.h"

namespace platform {

class PlacementHost {
 public:
  // Reads, each a question to the server. The frame: nullopt when there is
  // none that can be one. The client area's corner on the screen: nullopt
  // when it cannot be read.
  virtual std::optional<FrameExtents> ReadFrameExtents() = 0;
  virtual std::optional<TPoint> ReadClientOrigin() = 0;
  virtual bool ReadMinimized() = 0;

  // Asks for the client area at `client`, its frame's corner at the
  // client's top-left.
  virtual void RequestClientGeometry(const TRect& client) = 0;
  virtual void ClientResized() = 0;
  // Where the client area and the outer frame lie now.
  virtual void ReportPlacement(TPoint client_origin, const TRect& outer) = 0;
  // Refresh() is to run once the notices already waiting are handled.
  virtual void RefreshSoon() = 0;
  // The first map after a Show is over (mapped, kept iconic, or hidden).
  virtual void MapWaitEnded() = 0;
  // A notice came that the window may have moved; a read found it moved.
  virtual void WindowMayMove() = 0;
  virtual void WindowMoved() = 0;

 protected:
  ~PlacementHost() = default;
};

class FramePlacement {
 public:
  FramePlacement(PlacementHost& host, const TRect& designed_outer);

  // Before the first Show: whether the frame is known, or the window
  // system's wait for it brought one.
  bool FrameKnown() const { return extents_known_; }
  bool FirstShowPending() const { return !geometry_applied_; }
  void FrameAnnounced(const FrameExtents& extents);

  // The first Show sizes the client so that the frame has the designed
  // outer size; from then on the notices up to the map are read together.
  void Show();
  void Hide();
  void MoveResize(const TRect& outer);

  // The window system's notices.
  void PositionNotice();
  void ServerConfigured(int client_width, int client_height);
  void FrameNotice();
  void FrameRemoved();
  void StateNotice();
  void WindowManagerStateNotice();
  void Mapped() { EndMapWait(); }
  void Destroyed() { destroyed_ = true; }
  void Refresh();

  bool Shown() const { return shown_; }
  bool Minimized() const { return minimized_; }
  int ClientWidth() const { return client_width_; }
  int ClientHeight() const { return client_height_; }

 private:
  enum : unsigned { kPosition = 1, kExtents = 2, kState = 4 };
  void Changed(unsigned what);
  void EndMapWait();
  void ApplyDesignedGeometry();
  void RefreshFrame();
  void RefreshPosition();
  void Report();

  PlacementHost& host_;
  TRect designed_;
  FrameExtents extents_;
  bool extents_known_ = false;
  bool geometry_applied_ = false;
  TPoint client_origin_;
  int client_width_;
  int client_height_;
  unsigned stale_ = 0;
  bool shown_ = false;
  bool awaiting_map_ = false;
  bool minimized_ = false;
  bool destroyed_ = false;
};

}  // namespace platform
