#pragma once

#include <memory>

#include "platform/drawing/drawing_surface.h"
#include "platform/drawing/x11/root_picture_surface.h"
#include "platform/drawing/x11/screen_overlay.h"

namespace platform {

// The whole screen: the overlay while a compositing manager runs, the root
// window otherwise, chosen afresh for every draw.
class ScreenSurface : public DrawingSurface {
 public:
  ScreenSurface(std::unique_ptr<RootPictureSurface> root, std::shared_ptr<ScreenOverlay> overlay)
      : root_(std::move(root)), overlay_(std::move(overlay)) {}

  bool BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) override;

 private:
  std::unique_ptr<RootPictureSurface> root_;
  std::shared_ptr<ScreenOverlay> overlay_;
};

// The screen of the X display.
std::unique_ptr<DrawingSurface> CreateXScreenSurface();

}  // namespace platform
