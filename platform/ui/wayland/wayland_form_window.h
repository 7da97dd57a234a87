#pragma once

// The Wayland side of a form: a toplevel with its frame, the buffers it
// paints into, and the pointer events it turns into the held buttons and
// pointer position the form sees. The compositor places the window and
// tells no client where it is, so the client area's origin is the origin of
// the program's own coordinates.

#include <memory>
#include <optional>
#include <string>

#include "platform/core/deferred_call.h"
#include "platform/core/subscription.h"
#include "platform/ui/form_window.h"
#include "platform/ui/held_buttons.h"
#include "platform/ui/wayland/surface_presenter.h"
#include "platform/wayland/toplevel.h"
#include "platform/wayland/unique_proxy.h"
#include "platform/wayland/wayland_seat.h"

namespace platform {

class WaylandFormWindow : public FormWindow, private SurfaceInputHandler, private ToplevelListener {
 public:
  WaylandFormWindow(FormWindowClient& client, const TRect& outer);
  ~WaylandFormWindow() override;

  void Show() override;
  void Hide() override;
  bool Shown() const override { return toplevel_ != nullptr; }
  // No compositor tells a client it is minimised.
  bool Minimized() const override { return false; }
  void SetTitle(const std::string& title) override;
  void SetUnpaintedColor(std::uint32_t) override {}
  void MoveResize(const TRect& outer) override;
  int ClientWidth() const override { return width_; }
  int ClientHeight() const override { return height_; }

  void Paint() override;
  void Invalidate() override;
  int PaintCount() const override { return paint_count_; }
  unsigned long Id() const override { return id_; }

  TPoint TextExtent(const TFont& font, const std::string& text) override;
  std::string ServedFontFamily(const TFont& font) override;
  int ScreenPixelsPerInch() override { return 96; }

  std::optional<TPoint> PointerPosition() override;
  bool Captured() const override { return held_buttons_.Captured(); }

  wl_surface* Surface() const { return surface_.get(); }
  // While shown.
  const Toplevel* Role() const { return toplevel_.get(); }
  const SurfacePresenter& Presenter() const { return presenter_; }

 private:
  ContentSize Configure(std::optional<ContentSize> asked) override;
  void Configured() override;
  void CloseRequested() override { client_.CloseRequested(); }
  void ReportPlacement();

  void PointerEntered(TPoint pixel) override;
  void PointerLeft() override;
  void PointerMoved(TPoint pixel) override;
  void ButtonChanged(std::uint32_t button, bool pressed) override;
  void PointerScrolled(ScrollAxis axis, int steps) override;

  FormWindowClient& client_;
  unsigned long id_;
  UniqueProxy<wl_surface> surface_;
  SurfacePresenter presenter_;
  std::unique_ptr<Toplevel> toplevel_;
  std::string title_;
  int width_;
  int height_;
  bool configured_ = false;
  bool resized_ = false;
  bool invalid_ = false;
  int paint_count_ = 0;
  HeldButtons held_buttons_;
  ButtonSet held_;
  std::optional<TPoint> pointer_;
  Subscription input_;
  DeferredCall paint_call_;
};

// The window of that id, while it lives; nullptr for none.
WaylandFormWindow* FindWaylandFormWindow(unsigned long id);

std::unique_ptr<FormWindow> CreateWaylandFormWindow(FormWindowClient& client, const TRect& outer);

}  // namespace platform
