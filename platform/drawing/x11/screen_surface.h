#pragma once

#include <memory>
#include <optional>

#include "platform/core/event_loop.h"
#include "platform/core/repaint_notice.h"
#include "platform/drawing/drawing_surface.h"
#include "platform/drawing/x11/root_picture_surface.h"
#include "platform/drawing/x11/screen_overlay.h"

namespace platform {

// The whole screen: the overlay while a compositing manager runs, the root
// window otherwise, chosen afresh for every draw. The overlay, with its watch
// on the compositing manager, is made once the first window has shown its
// first frame (or at the first draw, if that comes sooner): that frame does
// not wait for what they ask of the server, and the overlay is still up long
// before any outline, so a fading manager has faded it in by then.
class ScreenSurface : public DrawingSurface {
 public:
  explicit ScreenSurface(std::unique_ptr<RootPictureSurface> root);
  ~ScreenSurface() override;
  ScreenSurface(const ScreenSurface&) = delete;
  ScreenSurface& operator=(const ScreenSurface&) = delete;

  bool BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) override;

 private:
  void EnsureOverlay();
  void StopWaiting();

  std::unique_ptr<RootPictureSurface> root_;
  std::shared_ptr<ScreenOverlay> overlay_;
  std::optional<RepaintNotice::Id> first_repaint_;
  std::optional<EventLoop::DeferredId> overlay_call_;
};

}  // namespace platform
