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

// The blocks, each cut down to the 16-bit range XRectangle can express;
// blocks left empty by the cut are dropped.
std::vector<PixelRect> CutToXRange(std::span<const PixelRect> blocks);
// Rectangles already within that range, as XRectangles.
XRectangle ToXRectangle(const PixelRect& rectangle);
std::vector<XRectangle> ToXRectangles(std::span<const PixelRect> rectangles);
// Both: the blocks cut down and converted.
std::vector<XRectangle> ToXRectanglesCut(std::span<const PixelRect> blocks);

}  // namespace platform
