#include "platform/drawing/x11/screen_surface.h"

#include "platform/drawing/screen_surface.h"
#include "platform/x11/x_connection.h"

namespace platform {

ScreenSurface::ScreenSurface(std::unique_ptr<RootPictureSurface> root)
    : root_(std::move(root)), first_repaint_(RepaintNotice::Subscribe([this] {
        if (!overlay_call_)
          overlay_call_ = EventLoop::Instance().Defer([this] {
            overlay_call_.reset();
            EnsureOverlay();
          });
      })) {}

ScreenSurface::~ScreenSurface() {
  StopWaiting();
}

bool ScreenSurface::BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) {
  EnsureOverlay();
  if (overlay_->Composited() && overlay_->Blend(argb, blocks))
    return true;
  return root_->BlendBlocks(argb, blocks);
}

void ScreenSurface::EnsureOverlay() {
  StopWaiting();
  if (!overlay_)
    overlay_ = ScreenOverlay::Shared();
}

void ScreenSurface::StopWaiting() {
  if (first_repaint_)
    RepaintNotice::Unsubscribe(*first_repaint_);
  first_repaint_.reset();
  if (overlay_call_)
    EventLoop::Instance().CancelDeferred(*overlay_call_);
  overlay_call_.reset();
}

std::unique_ptr<DrawingSurface> CreateScreenSurface() {
  std::unique_ptr<RootPictureSurface> root = RootPictureSurface::Create(XDisplay(), XRoot());
  if (!root)
    return nullptr;
  return std::make_unique<ScreenSurface>(std::move(root));
}

}  // namespace platform
