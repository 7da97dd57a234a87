#pragma once

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <memory>

#include "platform/drawing/drawing_surface.h"

namespace platform {

// Draws with XRender straight onto the root window, children included, so
// the pixels land on whatever window shows there and stay until it repaints.
class RootPictureSurface : public DrawingSurface {
 public:
  // nullptr when the display has no usable XRender.
  static std::unique_ptr<RootPictureSurface> Create(Display* display, ::Window root);

  RootPictureSurface(Display* display, Picture picture);
  ~RootPictureSurface() override;

  bool BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) override;

 private:
  Display* display_;
  Picture picture_;
};

}  // namespace platform
