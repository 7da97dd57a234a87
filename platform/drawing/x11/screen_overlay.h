#pragma once

// The screen as a compositing manager shows it: while one runs, pulse
// outlines go onto an overlay window that it blends over the desktop, since
// whatever is drawn on the root window itself may never reach the screen.

#include <X11/Xlib.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>

#include "platform/core/deferred_call.h"
#include "platform/core/loop_deadline.h"
#include "platform/core/subscription.h"
#include "platform/drawing/rectangle_outline.h"
#include "platform/drawing/x11/compositor_watch.h"
#include "platform/drawing/x11/overlay_window.h"

namespace platform {

// On the root window, a window's repaint wipes what lies on its client area
// and the rest stays until whatever lies there repaints. On the overlay
// nothing else would ever wipe it, so every repaint of the window wipes the
// whole overlay: each outline lasts until the window's next repaint, wherever
// it lies, and the repaint that ends a pulse leaves nothing on the screen.
class ScreenOverlay {
 public:
  // The one overlay of the program's connection, made on first use and gone
  // with the last holder.
  static std::shared_ptr<ScreenOverlay> Shared();

  ScreenOverlay(Display* display, int screen);
  ~ScreenOverlay();
  ScreenOverlay(const ScreenOverlay&) = delete;
  ScreenOverlay& operator=(const ScreenOverlay&) = delete;

  // The watch starts with the program's first frame on its way, or when
  // first asked, whichever comes first: the first frame waits for none of it.
  bool Composited() { return Watch().Running(); }
  // Blends `argb` source-over onto the blocks (screen coordinates) on the
  // overlay, making the window on first use. False when the screen cannot
  // have one.
  bool Blend(std::uint32_t argb, std::span<const PixelRect> blocks);
  // The window has repainted: the outlines on the overlay go.
  void WindowRepainted();

  // How long after an erase with no outline since the pulse counts as ended
  // and the window shows nothing of the screen.
  static constexpr std::chrono::milliseconds kPulseEnded{400};

 private:
  CompositorWatch& Watch();
  void WatchSoon();
  bool EnsureWindow();
  void EraseNow();
  void Erase();
  void CompositorChanged(bool running);
  void StopErase();
  void StopEmptyingShape();

  Display* display_;
  int screen_;
  std::unique_ptr<OverlayWindow> window_;
  bool window_unavailable_ = false;
  // Pending while the erase that follows a repaint is due.
  DeferredCall erase_call_;
  // Pending from an erase until the window's shape goes empty (it stays
  // mapped), unless a draw comes first. A deadline of the loop's: a tick
  // opens no descriptor.
  LoopDeadline empty_shape_;
  DeferredCall watch_call_;
  Subscription repaint_listener_;
  std::optional<CompositorWatch> watch_;
};

}  // namespace platform
