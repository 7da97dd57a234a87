/*
 * Runs an error box on a toplevel of its own. The constructor lays the box out, subscribes to
 * input and maps it, but painting waits for the first Configured. Pointer events go to the button,
 * while a click, a dismissing key or a close request sets dismissed_, which ends the loop in
 * RunModal.
 */
#include "platform/ui/wayland/wayland_error_box_window.h"

#include <linux/input-event-codes.h>

#include <stdexcept>

#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/ui/wayland/wayland_form_window.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {
namespace {

// The box whose RunModal is innermost; each call saves the one before it and puts it back
// afterwards.
WaylandErrorBoxWindow* g_shown = nullptr;

// The returned function refers to the font, so the font must outlive the metrics.
TextMetrics MetricsOf(const FreeTypeFont& font) {
  return {[&font](const std::string& text) { return font.TextWidth(text); }, font.Ascent(),
          font.Descent()};
}

}  // namespace

// The members build on one another: the presenter needs the surface, the layout the presenter's
// fonts, and the icon and button the layout. Keep their declaration order, which is the order of
// initialisation.
WaylandErrorBoxWindow::WaylandErrorBoxWindow(const TFont& font, const std::string& caption,
                                             const std::string& message, unsigned long owner)
    : font_(font),
      surface_(wl_compositor_create_surface(Wayland().Compositor())),
      presenter_(surface_.get(), [this] { Paint(); }),
      layout_(LayOutErrorBox(message, MetricsOf(presenter_.Fonts().Get(font_)))),
      icon_(ErrorIconRuns({layout_.icon.left, layout_.icon.top})),
      button_(
          layout_.button, kErrorBoxButtonLabel, [this] { Paint(); },
          [this] { dismissed_ = true; }) {
  if (WaylandSeat* seat = Wayland().Seat())
    input_ = seat->HandleInput(surface_.get(), *this);
  Map(caption, owner);
}

// The toplevel goes before the surface it decorates.
WaylandErrorBoxWindow::~WaylandErrorBoxWindow() {
  input_.Cancel();
  toplevel_.reset();
}

void WaylandErrorBoxWindow::Map(const std::string& caption, unsigned long owner) {
  toplevel_ = CreateToplevel(surface_.get(), *this);
  toplevel_->SetTitle(caption);
  // Form ids start at 1, so an owner of 0 finds no form and the box gets no parent.
  if (const WaylandFormWindow* window = FindWaylandFormWindow(owner);
      window != nullptr && window->Role() != nullptr)
    toplevel_->SetParent(*window->Role());
  toplevel_->FixSize({layout_.width, layout_.height});
  toplevel_->Map();
}

void WaylandErrorBoxWindow::RunModal() {
  WaylandErrorBoxWindow* const outer = g_shown;
  g_shown = this;
  Subscription modal;
  // Input is kept to this box only for as long as the loop runs.
  if (WaylandSeat* seat = Wayland().Seat())
    modal = seat->KeepInputFor(surface_.get());
  Wayland().Flush();
  EventLoop::Instance().RunModal([this] { return dismissed_; });
  modal.Cancel();
  g_shown = outer;
}

SurfaceInputHandler* WaylandErrorBoxWindow::ShownInput() {
  return g_shown;
}

// The box keeps its own size, whatever the compositor offers.
ContentSize WaylandErrorBoxWindow::Configure(std::optional<ContentSize>) {
  return {layout_.width, layout_.height};
}

void WaylandErrorBoxWindow::Configured() {
  configured_ = true;
  // Without this an unchanged box would send nothing, and the configure would pass without a
  // commit.
  presenter_.Forget();
  Paint();
}

void WaylandErrorBoxWindow::Paint() {
  // A change of scale may ask for a repaint before the first configure, when nothing may be drawn
  // yet.
  if (!configured_)
    return;
  presenter_.Present(layout_.width, layout_.height, [this](TCanvas& canvas) { PaintBox(canvas); });
}

void WaylandErrorBoxWindow::PaintBox(TCanvas& canvas) const {
  PaintErrorBoxFace(canvas, layout_, icon_, font_);
  button_.Paint(canvas, font_, layout_.button_label);
}

void WaylandErrorBoxWindow::PointerEntered(TPoint pixel) {
  button_.PointerAt(pixel);
}

void WaylandErrorBoxWindow::PointerLeft() {
  button_.PointerAt(std::nullopt);
}

void WaylandErrorBoxWindow::PointerMoved(TPoint pixel) {
  button_.PointerAt(pixel);
}

void WaylandErrorBoxWindow::ButtonChanged(std::uint32_t button, bool pressed) {
  if (button == BTN_LEFT)
    button_.LeftButtonChanged(pressed);
}

void WaylandErrorBoxWindow::KeyPressed(xkb_keysym_t symbol) {
  // A key can set this but not clear it, so a dismissal that is already under way stands.
  dismissed_ = dismissed_ || DismissesErrorBox(symbol);
}

}  // namespace platform
