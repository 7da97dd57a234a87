#pragma once

// The X side of a form: its top-level window, the back buffer it paints
// through, what the window manager tells it about the frame, and where the
// pointer lies as the window's own events tell.

#include <X11/Xlib.h>

#include <chrono>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/deferred_call.h"
#include "platform/core/geometry.h"
#include "platform/ui/form_window.h"
#include "platform/ui/x11/back_buffer.h"
#include "platform/ui/x11/xft_font.h"
#include "platform/x11/unique_x_resource.h"
#include "platform/x11/wm_properties.h"

namespace platform {

class XFormWindow : public FormWindow {
 public:
  XFormWindow(FormWindowClient& client, const TRect& outer);
  ~XFormWindow() override;

  void Show() override;
  void Hide() override;
  bool Shown() const override { return shown_; }
  bool Minimized() const override { return minimized_; }
  void SetTitle(const std::string& title) override;
  void SetUnpaintedColor(std::uint32_t rgb) override;
  void MoveResize(const TRect& outer) override;
  int ClientWidth() const override { return client_width_; }
  int ClientHeight() const override { return client_height_; }

  void Paint() override;
  void Invalidate() override;
  int PaintCount() const override { return paint_count_; }
  unsigned long Id() const override { return window_.Get(); }

  TPoint TextExtent(const TFont& font, const std::string& text) override;
  std::string ServedFontFamily(const TFont& font) override;
  int ScreenPixelsPerInch() override;

  std::optional<TPoint> PointerPosition() override;
  bool Captured() const override { return held_buttons_ != 0; }

 private:
  ::Window Handle() const { return window_.Get(); }
  void HandleEvent(XEvent& event);
  void OnConfigure(const XConfigureEvent& event);
  void OnProperty(const XPropertyEvent& event);
  void OnButtonPress(const XButtonEvent& event);
  void OnButtonRelease(const XButtonEvent& event);
  void OnMotion(const XMotionEvent& event);
  void OnCrossing(const XCrossingEvent& event);
  void OnClientMessage(const XClientMessageEvent& event);
  void KeepHeldButtons(unsigned state, unsigned also_released = 0);
  unsigned QueryButtonState();

  void SetIconFromResources();
  void WaitForFrameExtents();
  bool TakeValidFrameExtents();
  bool TakeFrameExtentsNotice();
  bool WaitForEvents(std::chrono::steady_clock::time_point deadline);
  // Sizes the client so that the frame has the designed outer size.
  void ApplyDesignedGeometry();
  enum : unsigned { kPosition = 1, kExtents = 2, kState = 4 };
  void PlacementChanged(unsigned what);
  void EndMapWait();
  void ScheduleRefresh();
  void RefreshPlacement();
  void RefreshFrameExtents();
  void RefreshPosition();
  void ReportOuterBounds();
  void MarkPainted();

  FormWindowClient& client_;
  Display* display_;
  UniqueWindow window_;
  FontCache fonts_;
  BackBuffer back_buffer_;

  TRect designed_;
  FrameExtents extents_;
  bool extents_answered_ = false;
  bool geometry_applied_ = false;
  int client_x_ = 0;
  int client_y_ = 0;
  int client_width_ = 1;
  int client_height_ = 1;
  unsigned stale_ = 0;
  DeferredCall refresh_call_;
  DeferredCall icon_call_;
  bool shown_ = false;
  bool mapped_ = false;
  bool awaiting_map_ = false;
  bool icon_sent_ = false;
  bool destroyed_ = false;
  bool minimized_ = false;
  bool invalid_ = false;
  int paint_count_ = 0;
  unsigned held_buttons_ = 0;

  // The pointer in client coordinates while it is inside the window. A move
  // of the window under a still pointer sends no motion, so the position is
  // asked for once after one.
  std::optional<TPoint> pointer_;
  bool pointer_stale_ = false;
  bool pointer_seen_since_move_ = false;
};

}  // namespace platform
