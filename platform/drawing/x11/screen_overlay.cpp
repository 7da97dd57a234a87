#include "platform/drawing/x11/screen_overlay.h"

#include "platform/core/composition_state.h"
#include "platform/core/event_loop.h"
#include "platform/core/repaint_notice.h"
#include "platform/x11/x_connection.h"

namespace platform {
namespace {

std::weak_ptr<ScreenOverlay>& Current() {
  static std::weak_ptr<ScreenOverlay> current;
  return current;
}

bool Visible(std::uint32_t argb) {
  return (argb >> 24) != 0;
}

}  // namespace

std::shared_ptr<ScreenOverlay> ScreenOverlay::Shared() {
  std::shared_ptr<ScreenOverlay> overlay = Current().lock();
  if (!overlay) {
    overlay = std::make_shared<ScreenOverlay>(XDisplay(), XScreen());
    Current() = overlay;
  }
  return overlay;
}

ScreenOverlay::ScreenOverlay(Display* display, int screen)
    : display_(display),
      screen_(screen),
      repaint_listener_(RepaintNotice::Subscribe([this] { WindowRepainted(); })) {
  if (RepaintNotice::AnyRaised())
    WatchSoon();
}

// The watch goes first: its notices call back into the rest.
ScreenOverlay::~ScreenOverlay() {
  watch_.reset();
  // With no one watching, nobody can tell the windows when it stops.
  CompositionState::Set(false);
}

CompositorWatch& ScreenOverlay::Watch() {
  if (!watch_) {
    watch_.emplace(display_, screen_, [this](bool running) { CompositorChanged(running); });
    CompositorChanged(watch_->Running());
  }
  return *watch_;
}

// Once the frame's requests have gone out ahead of the watch's questions.
void ScreenOverlay::WatchSoon() {
  if (watch_ || watch_call_.Pending())
    return;
  watch_call_ = EventLoop::Instance().Defer([this] { Watch(); });
}

bool ScreenOverlay::EnsureWindow() {
  if (!window_ && !window_unavailable_) {
    window_ = OverlayWindow::Create(display_, screen_);
    window_unavailable_ = !window_;
  }
  return window_ != nullptr;
}

bool ScreenOverlay::Blend(std::uint32_t argb, std::span<const PixelRect> blocks) {
  if (!EnsureWindow())
    return false;
  window_->Show();
  const bool replacing = erase_call_.Pending();
  StopErase();
  StopEmptyingShape();
  // A colour with no alpha leaves every pixel as it was.
  if (!Visible(argb)) {
    if (replacing)
      Erase();
  } else if (replacing) {
    window_->Replace(argb, blocks);
  } else {
    window_->Blend(argb, blocks);
  }
  XFlush(display_);
  return true;
}

void ScreenOverlay::WindowRepainted() {
  WatchSoon();
  if (!window_ || !window_->Drawn() || erase_call_.Pending())
    return;
  // A draw that follows the repaint in the same handler (as every pulse step
  // does) erases the old outline in the request batch that brings the new
  // one, so the compositing manager never paints the moment between them.
  // When none follows, the erase goes out once the handler is done.
  erase_call_ = EventLoop::Instance().Defer([this] { EraseNow(); });
}

void ScreenOverlay::EraseNow() {
  if (!window_)
    return;
  Erase();
  XFlush(display_);
}

// The next cycle's first outline, or the other label's, comes within a
// period; only once none has, the pulse has ended.
void ScreenOverlay::Erase() {
  window_->Erase();
  empty_shape_ = EventLoop::Instance().After(kPulseEnded, [this] {
    window_->EmptyShape();
    XFlush(display_);
  });
}

void ScreenOverlay::StopEmptyingShape() {
  empty_shape_.Cancel();
}

// The overlay stays mapped for as long as a compositing manager runs, with
// nothing in it between pulses: one that fades windows in as they map would
// otherwise fade in every pulse's first outline. Without one the server
// would show the overlay's pixels as they are, transparent ones black.
void ScreenOverlay::CompositorChanged(bool running) {
  CompositionState::Set(running);
  if (running) {
    if (EnsureWindow())
      window_->Show();
  } else if (window_) {
    StopErase();
    StopEmptyingShape();
    window_->Hide();
  }
  XFlush(display_);
}

void ScreenOverlay::StopErase() {
  erase_call_.Cancel();
}

}  // namespace platform
