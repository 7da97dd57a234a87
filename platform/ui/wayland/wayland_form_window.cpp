/*
 * Backs a form with a Wayland surface and passes its size, painting and pointer input on to a
 * FormWindowClient. Show creates the toplevel; Configure then settles the size, and Configured
 * tells the client of a change and paints. Other repaints go through Invalidate, which gathers
 * requests into one deferred Paint. The client area's size is the state kept, and the outer bounds
 * are worked out from it with the designed frame.
 */
#include "platform/ui/wayland/wayland_form_window.h"

#include <linux/input-event-codes.h>

#include <map>
#include <utility>

#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/core/repaint_notice.h"
#include "platform/wayland/main_surface.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {
namespace {

// The frame the form's outer size was laid out for: the client area lies
// this far inside the outer bounds the form asks for and reports.
constexpr FrameExtents kDesignedFrame = {.left = 4, .right = 4, .top = 23, .bottom = 4};

// A configure of its own comes within a round trip or two; a compositor
// that sends none shows the window once it does.
constexpr int kConfigureRoundtrips = 4;

// The pointers are not owned: the constructor adds each form and the destructor removes it.
std::map<unsigned long, WaylandFormWindow*>& Windows() {
  static std::map<unsigned long, WaylandFormWindow*> windows;
  return windows;
}

unsigned long NextId() {
  // The first id is 1, which leaves 0 to mean no form.
  static unsigned long last = 0;
  return ++last;
}

PointerButton ButtonOf(std::uint32_t button) {
  switch (button) {
    case BTN_LEFT:
      return PointerButton::kLeft;
    case BTN_MIDDLE:
      return PointerButton::kMiddle;
    case BTN_RIGHT:
      return PointerButton::kRight;
    default:
      return PointerButton::kOther;
  }
}

}  // namespace

// The outer size less the designed frame gives the client area: 308 by 227 becomes 300 by 200.
WaylandFormWindow::WaylandFormWindow(FormWindowClient& client, const TRect& outer)
    : client_(client),
      id_(NextId()),
      surface_(wl_compositor_create_surface(Wayland().Compositor())),
      presenter_(surface_.get(), [this] { Invalidate(); }),
      width_(outer.Width() - kDesignedFrame.left - kDesignedFrame.right),
      height_(outer.Height() - kDesignedFrame.top - kDesignedFrame.bottom) {
  Windows()[id_] = this;
  // The first form is the main window: the screen the program draws on is
  // its surface's coordinate space.
  if (MainSurface() == nullptr)
    SetMainSurface(surface_.get());
  if (WaylandSeat* seat = Wayland().Seat())
    input_ = seat->HandleInput(surface_.get(), *this);
  // This calls the client from within the constructor, so the client must be ready before it holds
  // the window.
  ReportPlacement();
}

WaylandFormWindow::~WaylandFormWindow() {
  // The form leaves the registry and gives up the main surface first, so neither is left pointing
  // at something destroyed.
  Windows().erase(id_);
  if (MainSurface() == surface_.get())
    SetMainSurface(nullptr);
  input_.Cancel();
  toplevel_.reset();
}

void WaylandFormWindow::Show() {
  if (toplevel_ != nullptr)
    return;
  toplevel_ = CreateToplevel(surface_.get(), *this);
  toplevel_->SetTitle(title_);
  toplevel_->Map();
  // Configured runs inside these round trips, so the first frame is usually painted by the time
  // Show returns.
  for (int round = 0; round < kConfigureRoundtrips && !configured_; ++round)
    Wayland().Roundtrip();
}

void WaylandFormWindow::Hide() {
  if (toplevel_ == nullptr)
    return;
  // The role goes first, then the null buffer takes the content off the surface. Forget makes the
  // next Show send a frame even if the form looks the same.
  toplevel_.reset();
  wl_surface_attach(surface_.get(), nullptr, 0, 0);
  wl_surface_commit(surface_.get());
  presenter_.Forget();
  // Paint and Invalidate do nothing from here until a new toplevel is configured.
  configured_ = false;
  pointer_.reset();
  // The release of a button still held may never arrive here, so the client is told now and the
  // set is emptied.
  TellClient(client_, held_buttons_.ReleasedElsewhere());
  held_ = {};
}

void WaylandFormWindow::SetTitle(const std::string& title) {
  title_ = title;
  if (toplevel_ != nullptr)
    toplevel_->SetTitle(title_);
}

void WaylandFormWindow::MoveResize(const TRect& outer) {
  const int width = outer.Width() - kDesignedFrame.left - kDesignedFrame.right;
  const int height = outer.Height() - kDesignedFrame.top - kDesignedFrame.bottom;
  if (width == width_ && height == height_)
    return;
  width_ = width;
  height_ = height;
  // Before the first configure there is nothing to resize; Configure will answer with the size
  // stored here.
  if (configured_)
    toplevel_->Resize({width_, height_});
  ReportPlacement();
  client_.ClientResized();
  Invalidate();
}

ContentSize WaylandFormWindow::Configure(std::optional<ContentSize> asked) {
  // With no size asked for, the form keeps its own. A change is only noted here, and the client
  // hears of it in Configured.
  if (asked && (asked->width != width_ || asked->height != height_)) {
    width_ = asked->width;
    height_ = asked->height;
    resized_ = true;
  }
  return {width_, height_};
}

void WaylandFormWindow::Configured() {
  configured_ = true;
  // The flag is cleared as it is read, so one change is reported once, and before the painting
  // that depends on it.
  if (std::exchange(resized_, false)) {
    ReportPlacement();
    client_.ClientResized();
  }
  Paint();
}

// Positions are relative to the surface, so the client origin is always 0, 0. A client area of 300
// by 200 reports bounds from -4, -23 to 304, 204.
void WaylandFormWindow::ReportPlacement() {
  client_.ClientOriginChanged({0, 0});
  client_.WindowBoundsChanged({-kDesignedFrame.left, -kDesignedFrame.top,
                               width_ + kDesignedFrame.right, height_ + kDesignedFrame.bottom});
}

void WaylandFormWindow::Paint() {
  // This is cleared before the client paints, so an Invalidate from within PaintClient defers
  // another Paint and is not lost.
  invalid_ = false;
  paint_call_ = {};
  if (!configured_ || width_ <= 0 || height_ <= 0)
    return;
  presenter_.Present(width_, height_, [this](TCanvas& canvas) { client_.PaintClient(canvas); });
  if (MainSurface() == surface_.get())
    SetMainSurfaceSize({width_, height_});
  // The notice and the count follow even when Present found the frame unchanged and sent nothing.
  RepaintNotice::Raise();
  ++paint_count_;
}

void WaylandFormWindow::Invalidate() {
  // Further requests join the Paint already deferred, and before a configure none is needed
  // because Configured paints.
  if (invalid_ || !configured_)
    return;
  invalid_ = true;
  paint_call_ = EventLoop::Instance().Defer([this] { Paint(); });
}

TPoint WaylandFormWindow::TextExtent(const TFont& font, const std::string& text) {
  const FreeTypeFont& face = presenter_.Fonts().Get(font);
  return {face.TextWidth(text), face.LineHeight()};
}

std::string WaylandFormWindow::ServedFontFamily(const TFont& font) {
  return presenter_.Fonts().Get(font).Family();
}

std::optional<TPoint> WaylandFormWindow::PointerPosition() {
  if (!configured_ || !pointer_)
    return std::nullopt;
  const TPoint point = *pointer_;
  // The far edges are outside: at a width of 300, x = 299 counts and x = 300 does not.
  if (point.x < 0 || point.y < 0 || point.x >= width_ || point.y >= height_)
    return std::nullopt;
  return point;
}

void WaylandFormWindow::PointerEntered(TPoint pixel) {
  PointerMoved(pixel);
}

void WaylandFormWindow::PointerLeft() {
  pointer_.reset();
  // A button held here keeps the pointer until it is up; a leave while one
  // is held means another client (the compositor moving the window) took it.
  if (!held_.Empty()) {
    TellClient(client_, held_buttons_.ReleasedElsewhere());
    held_ = {};
  }
}

void WaylandFormWindow::PointerMoved(TPoint pixel) {
  pointer_ = pixel;
  client_.PointerMoved(*pointer_);
}

void WaylandFormWindow::ButtonChanged(std::uint32_t code, bool pressed) {
  const PointerButton button = ButtonOf(code);
  const TPoint at = pointer_.value_or(TPoint{});
  if (pressed) {
    // Press and Release are given the buttons held before this event, so held_ is changed only
    // afterwards.
    TellClient(client_, held_buttons_.Press(button, held_), at);
    if (ButtonSet::Captures(button))
      held_.Add(button);
  } else {
    TellClient(client_, held_buttons_.Release(button, held_), at);
    held_.Remove({button});
  }
}

void WaylandFormWindow::PointerScrolled(ScrollAxis axis, int steps) {
  const bool vertical = axis == ScrollAxis::kVertical;
  // Positive steps go down or right, the rest up or left. Each step becomes a press and a release,
  // so -3 on the vertical axis gives three wheel-up pairs, and held_ does not change.
  const PointerButton button =
      steps > 0 ? (vertical ? PointerButton::kWheelDown : PointerButton::kWheelRight)
                : (vertical ? PointerButton::kWheelUp : PointerButton::kWheelLeft);
  const TPoint at = pointer_.value_or(TPoint{});
  for (int step = 0; step < std::abs(steps); ++step) {
    TellClient(client_, held_buttons_.Press(button, held_), at);
    TellClient(client_, held_buttons_.Release(button, held_), at);
  }
}

// An unknown id gives nullptr, and a form found is valid only until it is destroyed.
WaylandFormWindow* FindWaylandFormWindow(unsigned long id) {
  const auto it = Windows().find(id);
  return it == Windows().end() ? nullptr : it->second;
}

std::unique_ptr<FormWindow> CreateWaylandFormWindow(FormWindowClient& client, const TRect& outer) {
  return std::make_unique<WaylandFormWindow>(client, outer);
}

}  // namespace platform
