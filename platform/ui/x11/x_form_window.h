/*
 * Declares a form window that answers its queries from parts it owns: shown, minimized and client
 * size from the frame placement, capture from the held buttons. The placement reaches the window
 * again through the privately inherited PlacementHost overrides, so requests and reports pass both
 * ways inside one object. Two of those overrides go straight on to the tracked pointer, so it
 * hears when the window may move and when it has moved.
 */
#pragma once

// The X side of a form: its top-level window, the back buffer it paints
// through, and the notices and pointer events it turns into the placement,
// held buttons and pointer position the form sees.

#include <X11/Xlib.h>

#include <memory>
#include <optional>
#include <string>

#include "platform/core/deferred_call.h"
#include "platform/core/geometry.h"
#include "platform/core/subscription.h"
#include "platform/ui/form_window.h"
#include "platform/ui/frame_placement.h"
#include "platform/ui/held_buttons.h"
#include "platform/ui/tracked_pointer.h"
#include "platform/ui/x11/back_buffer.h"
#include "platform/ui/x11/xft_font.h"
#include "platform/x11/unique_x_resource.h"

namespace platform {

// PlacementHost is a private base, so code outside cannot treat a form window as the placement's
// host.
class XFormWindow : public FormWindow, private PlacementHost {
 public:
  XFormWindow(FormWindowClient& client, const TRect& outer);

  void Show() override;
  void Hide() override;
  // The placement's word counts here, not mapped_ below.
  bool Shown() const override { return placement_.Shown(); }
  bool Minimized() const override { return placement_.Minimized(); }
  void SetTitle(const std::string& title) override;
  void SetUnpaintedColor(std::uint32_t rgb) override;
  void MoveResize(const TRect& outer) override;
  int ClientWidth() const override { return placement_.ClientWidth(); }
  int ClientHeight() const override { return placement_.ClientHeight(); }

  void Paint() override;
  void Invalidate() override;
  int PaintCount() const override { return paint_count_; }
  unsigned long Id() const override { return window_.Get(); }

  TPoint TextExtent(const TFont& font, const std::string& text) override;
  std::string ServedFontFamily(const TFont& font) override;
  int ScreenPixelsPerInch() override;

  std::optional<TPoint> PointerPosition() override;
  // Answered from the buttons recorded here, without asking the server.
  bool Captured() const override { return held_buttons_.Captured(); }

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
  void OnGone();
  void SetIconFromResources();
  void MarkPainted();

  // What the placement asks of the server and tells the form.
  std::optional<FrameExtents> ReadFrameExtents() override;
  std::optional<TPoint> ReadClientOrigin() override;
  bool ReadMinimized() override;
  void RequestClientGeometry(const TRect& client) override;
  void ClientResized() override;
  void ReportPlacement(TPoint client_origin, const TRect& outer) override;
  void RefreshSoon() override;
  void MapWaitEnded() override;
  void WindowMayMove() override { pointer_.WindowMayMove(); }
  void WindowMoved() override { pointer_.WindowMoved(); }

  // Held by reference, so the client must outlive the window.
  FormWindowClient& client_;
  Display* display_;
  UniqueWindow window_;
  // Fonts stay open until the window goes, one for each name, height, bold and italic in use.
  FontCache fonts_;
  BackBuffer back_buffer_;
  FramePlacement placement_;
  HeldButtons held_buttons_;
  TrackedPointer pointer_;
  // Members are destroyed in reverse order, so both deferred calls and then this subscription go
  // before the state declared above them. Keep them below that state.
  Subscription events_;
  DeferredCall refresh_call_;
  DeferredCall icon_call_;
  bool mapped_ = false;
  bool icon_sent_ = false;
  bool invalid_ = false;
  int paint_count_ = 0;
};

std::unique_ptr<FormWindow> CreateXFormWindow(FormWindowClient& client, const TRect& outer);

}  // namespace platform
