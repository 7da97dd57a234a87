#include "platform/ui/wayland/wayland_error_box_window.h"

#include <linux/input-event-codes.h>
#include <xkbcommon/xkbcommon-keysyms.h>

#include <cmath>
#include <stdexcept>

#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/ui/wayland/wayland_form_window.h"
#include "platform/wayland/wayland_connection.h"
#include "platform/wayland/window_frames.h"

namespace platform {
namespace {

WaylandErrorBoxWindow* g_shown = nullptr;

TextMetrics MetricsOf(const FreeTypeFont& font) {
  return {[&font](const std::string& text) { return font.TextWidth(text); }, font.Ascent(),
          font.Descent()};
}

TPoint PixelAt(double x, double y) {
  return {static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))};
}

bool IsDismissKey(xkb_keysym_t symbol) {
  return symbol == XKB_KEY_Return || symbol == XKB_KEY_KP_Enter || symbol == XKB_KEY_Escape ||
         symbol == XKB_KEY_space;
}

}  // namespace

libdecor_frame_interface WaylandErrorBoxWindow::frame_interface_ =
    FrameHandlers(WaylandErrorBoxWindow::OnConfigure, WaylandErrorBoxWindow::OnClose,
                  WaylandErrorBoxWindow::OnCommit);

WaylandErrorBoxWindow::WaylandErrorBoxWindow(const TFont& font, const std::string& caption,
                                             const std::string& message, unsigned long owner)
    : font_(font),
      surface_(wl_compositor_create_surface(Wayland().Compositor())),
      presenter_(surface_.get(), [this] { Paint(); }),
      layout_(LayOutErrorBox(message, MetricsOf(presenter_.Fonts().Get(font_)))),
      icon_(ErrorIconRuns({layout_.icon.left, layout_.icon.top})),
      button_(
          layout_.button, kErrorBoxButtonLabel, [this] { Paint(); }, [this] { dismissed_ = true; }),
      frame_(nullptr, libdecor_frame_unref) {
  if (WaylandSeat* seat = Wayland().Seat())
    input_ = seat->HandleInput(surface_.get(), *this);
  Map(caption, owner);
}

// The toplevel goes before the surface it decorates.
WaylandErrorBoxWindow::~WaylandErrorBoxWindow() {
  input_.Cancel();
  frame_.reset();
}

void WaylandErrorBoxWindow::Map(const std::string& caption, unsigned long owner) {
  frame_.reset(libdecor_decorate(WindowFrames(), surface_.get(), &frame_interface_, this));
  libdecor_frame* frame = frame_.get();
  libdecor_frame_set_app_id(frame, kProgramName);
  libdecor_frame_set_title(frame, caption.c_str());
  if (const WaylandFormWindow* window = FindWaylandFormWindow(owner);
      window != nullptr && window->Frame() != nullptr)
    libdecor_frame_set_parent(frame, window->Frame());
  libdecor_frame_set_min_content_size(frame, layout_.width, layout_.height);
  libdecor_frame_set_max_content_size(frame, layout_.width, layout_.height);
  libdecor_frame_unset_capabilities(
      frame, static_cast<libdecor_capabilities>(
                 LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN | LIBDECOR_ACTION_MINIMIZE));
  libdecor_frame_map(frame);
}

void WaylandErrorBoxWindow::RunModal() {
  WaylandErrorBoxWindow* const outer = g_shown;
  g_shown = this;
  Subscription modal;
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

void WaylandErrorBoxWindow::OnConfigure(libdecor_frame*, libdecor_configuration* configuration,
                                        void* data) {
  static_cast<WaylandErrorBoxWindow*>(data)->Configured(configuration);
}

void WaylandErrorBoxWindow::OnClose(libdecor_frame*, void* data) {
  static_cast<WaylandErrorBoxWindow*>(data)->dismissed_ = true;
}

void WaylandErrorBoxWindow::OnCommit(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<WaylandErrorBoxWindow*>(data)->surface_.get());
}

// The box keeps its own size, whatever the compositor offers.
void WaylandErrorBoxWindow::Configured(libdecor_configuration* configuration) {
  libdecor_state* state = libdecor_state_new(layout_.width, layout_.height);
  libdecor_frame_commit(frame_.get(), state, configuration);
  libdecor_state_free(state);
  configured_ = true;
  presenter_.Forget();
  Paint();
}

void WaylandErrorBoxWindow::Paint() {
  if (!configured_)
    return;
  presenter_.Present(layout_.width, layout_.height, [this](TCanvas& canvas) { PaintBox(canvas); });
}

void WaylandErrorBoxWindow::PaintBox(TCanvas& canvas) const {
  PaintErrorBoxFace(canvas, layout_, icon_, font_);
  button_.Paint(canvas, font_, layout_.button_label);
}

void WaylandErrorBoxWindow::PointerEntered(double x, double y) {
  button_.PointerAt(PixelAt(x, y));
}

void WaylandErrorBoxWindow::PointerLeft() {
  button_.PointerAt(std::nullopt);
}

void WaylandErrorBoxWindow::PointerMoved(double x, double y) {
  button_.PointerAt(PixelAt(x, y));
}

void WaylandErrorBoxWindow::ButtonChanged(std::uint32_t button, bool pressed) {
  if (button == BTN_LEFT)
    button_.LeftButtonChanged(pressed);
}

void WaylandErrorBoxWindow::KeyPressed(xkb_keysym_t symbol) {
  dismissed_ = dismissed_ || IsDismissKey(symbol);
}

}  // namespace platform
