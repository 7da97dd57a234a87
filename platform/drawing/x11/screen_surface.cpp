/*
 * Puts blocks on the overlay window while a compositing manager runs, and on the root window when
 * none does or when the overlay turns the draw down.
 */
#include "platform/drawing/x11/screen_surface.h"

#include "platform/drawing/screen_surface.h"
#include "platform/x11/x_connection.h"

namespace platform {

bool ScreenSurface::BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) {
  if (overlay_->Composited() && overlay_->Blend(argb, blocks))
    return true;
  return root_->BlendBlocks(argb, blocks);
}

std::unique_ptr<DrawingSurface> CreateXScreenSurface() {
  std::unique_ptr<RootPictureSurface> root = RootPictureSurface::Create(XDisplay(), XRoot());
  // The root picture is the fallback for every draw, so without it no surface is made.
  if (!root)
    return nullptr;
  return std::make_unique<ScreenSurface>(std::move(root), ScreenOverlay::Shared());
}

}  // namespace platform
