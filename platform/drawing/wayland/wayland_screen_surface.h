#pragma once

#include <memory>

#include "platform/drawing/drawing_surface.h"

namespace platform {

// A subsurface of the main window, or nullptr while there is none.
std::unique_ptr<DrawingSurface> CreateWaylandScreenSurface();

}  // namespace platform
