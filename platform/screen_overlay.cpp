#include "platform/screen_overlay.h"

#include <chrono>

#include "platform/exceptions.h"
#include "platform/x_connection.h"

namespace platform {
namespace {

// A draw that follows a repaint at once (as every pulse step does) erases the
// old outline in the same request batch that brings the new one, so the
// compositing manager never paints the moment between them. When no draw
// follows, the erase goes out this much later.
constexpr std::chrono::milliseconds kEraseDelay{1};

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

std::shared_ptr<ScreenOverlay> ScreenOverlay::Existing() {
  return Current().lock();
}

ScreenOverlay::ScreenOverlay(Display* display, int screen)
    : display_(display),
      screen_(screen),
      watch_(display, screen, [this](bool running) { CompositorChanged(running); }) {}

ScreenOverlay::~ScreenOverlay() {
  StopEraseTimer();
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
  if (erase_due_) {
    StopEraseTimer();
    erase_due_ = false;
    window_->Erase();
  }
  // A colour with no alpha leaves every pixel as it was.
  if (Visible(argb))
    window_->Blend(argb, blocks);
  if (!window_->Drawn())
    window_->Hide();
  XFlush(display_);
  return true;
}

void ScreenOverlay::WindowRepainted() {
  if (!window_ || !window_->Drawn() || erase_due_)
    return;
  erase_due_ = true;
  try {
    erase_timer_ = EventLoop::Instance().StartTimer(kEraseDelay, [this] { EraseNow(); });
  } catch (const EOutOfResources&) {
    EraseNow();
  }
}

void ScreenOverlay::EraseNow() {
  StopEraseTimer();
  erase_due_ = false;
  if (!window_)
    return;
  window_->Hide();
  XFlush(display_);
}

void ScreenOverlay::CompositorChanged(bool running) {
  // Without a compositing manager the server would show the overlay's
  // pixels as they are, transparent ones black.
  if (!running)
    EraseNow();
}

void ScreenOverlay::StopEraseTimer() {
  if (erase_timer_)
    EventLoop::Instance().StopTimer(*erase_timer_);
  erase_timer_.reset();
}

}  // namespace platform
