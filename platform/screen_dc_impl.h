#pragma once

// The inside of a device context, for the drawing API and the windows.

#include <memory>
#include <utility>

#include "platform/drawing_surface.h"
#include "platform/screen_dc.h"

namespace platform {

struct ScreenDC {
  explicit ScreenDC(std::unique_ptr<DrawingSurface> surface) : surface(std::move(surface)) {}

  std::unique_ptr<DrawingSurface> surface;
};

// A further hold on a device context that GetDC handed out and that has not
// been released; nullptr for anything else.
std::shared_ptr<ScreenDC> ShareDC(HDC dc);

// A window has just copied its repaint to the screen. Drawing on the root
// window needs nothing more; an overlay above a compositing manager wipes
// its outlines (see ScreenOverlay).
void ScreenOverlayWindowRepainted();

}  // namespace platform
