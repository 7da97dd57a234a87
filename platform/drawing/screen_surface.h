#pragma once

#include <memory>

#include "platform/drawing/drawing_surface.h"

namespace platform {

// The whole screen as the program's display shows it, or nullptr when that
// display cannot blend.
std::unique_ptr<DrawingSurface> CreateScreenSurface();

// What makes the screen when the program runs on a window system other than
// X11, which is linked in: set as that system is chosen; nullptr makes X11's
// screen the program's again.
using ScreenSurfaceFactory = std::unique_ptr<DrawingSurface> (*)();
void UseScreenSurfaceFactory(ScreenSurfaceFactory factory);

}  // namespace platform
