#pragma once

#include <memory>

#include "platform/drawing/drawing_surface.h"

namespace platform {

// The whole screen as the program's display shows it, or nullptr when that
// display cannot blend.
std::unique_ptr<DrawingSurface> CreateScreenSurface();

}  // namespace platform
