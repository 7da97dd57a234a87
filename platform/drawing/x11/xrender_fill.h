#pragma once

// What both screen surfaces need to hand pixel blocks to XRender. Internal
// to platform/.

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <span>
#include <vector>

#include "platform/drawing/rectangle_outline.h"

namespace platform {

// XRenderColor is premultiplied, 16 bits a channel.
XRenderColor PremultipliedColor(std::uint32_t argb);

// The blocks as XRectangles, each cut down to the 16-bit range XRectangle can
// express; blocks left empty by the cut are dropped.
std::vector<XRectangle> ToXRectangles(std::span<const PixelRect> blocks);

}  // namespace platform
