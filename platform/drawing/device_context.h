#pragma once

// The inside of a device context, for the drawing API.

#include <memory>
#include <utility>

#include "platform/drawing/drawing_surface.h"
#include "platform/drawing/screen_dc.h"

namespace platform {

struct ScreenDC {
  explicit ScreenDC(std::unique_ptr<DrawingSurface> surface) : surface(std::move(surface)) {}

  std::unique_ptr<DrawingSurface> surface;
};

// A further hold on a device context that GetDC handed out and that has not
// been released; nullptr for anything else.
std::shared_ptr<ScreenDC> ShareDC(HDC dc);

}  // namespace platform
