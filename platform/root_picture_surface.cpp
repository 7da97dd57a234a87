/*
 * Blends blocks of one translucent colour onto the root window through XRender. Create returns
 * null when the extension, the window's attributes or a matching picture format cannot be had;
 * otherwise the surface owns the Picture and frees it, so the display must stay open for as long
 * as the surface lives. BlendBlocks clips the blocks to 16-bit rectangles and fills them in one
 * call.
 */
#include "platform/root_picture_surface.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace platform {
namespace {

// XRenderColor is premultiplied, 16 bits a channel.
XRenderColor PremultipliedColor(std::uint32_t argb) {
  const unsigned alpha = argb >> 24;
  auto channel = [alpha](unsigned value) {
    // Multiplying by 257 widens 8 bits to 16, as 255 * 257 = 65535, and adding 127 rounds the
    // division. A value of 255 at alpha 128 gives 32896, the same as the alpha channel.
    return static_cast<unsigned short>((value * alpha * 257 + 127) / 255);
  };
  XRenderColor color;
  color.red = channel((argb >> 16) & 0xFF);
  color.green = channel((argb >> 8) & 0xFF);
  color.blue = channel(argb & 0xFF);
  color.alpha = static_cast<unsigned short>(alpha * 257);
  return color;
}

// XRectangle holds 16-bit coordinates and sizes: cut each block down to what
// it can express. The screen never reaches that far, so nothing visible is lost.
bool ToXRectangle(const PixelRect& block, XRectangle& out) {
  constexpr long kMin = std::numeric_limits<short>::min();
  constexpr long kMax = std::numeric_limits<short>::max();
  const long left = std::max(block.x, kMin);
  const long top = std::max(block.y, kMin);
  const long right = std::min(block.x + block.width, kMax);
  const long bottom = std::min(block.y + block.height, kMax);
  // Rejects empty blocks and those wholly out of range: x = 40000 with width 10 gives left 40000
  // and right 32767.
  if (left >= right || top >= bottom)
    return false;
  out.x = static_cast<short>(left);
  out.y = static_cast<short>(top);
  // The widest span, from -32768 to 32767, is 65535 and just fits.
  out.width = static_cast<unsigned short>(right - left);
  out.height = static_cast<unsigned short>(bottom - top);
  return true;
}

}  // namespace

std::unique_ptr<RootPictureSurface> RootPictureSurface::Create(Display* display, ::Window root) {
  int event_base = 0;
  int error_base = 0;
  if (!XRenderQueryExtension(display, &event_base, &error_base))
    return nullptr;
  XWindowAttributes attributes;
  if (!XGetWindowAttributes(display, root, &attributes))
    return nullptr;
  XRenderPictFormat* format = XRenderFindVisualFormat(display, attributes.visual);
  if (format == nullptr)
    return nullptr;
  XRenderPictureAttributes picture_attributes{};
  // By default child windows would clip drawing on the root; this mode draws over them.
  picture_attributes.subwindow_mode = IncludeInferiors;
  const Picture picture =
      XRenderCreatePicture(display, root, format, CPSubwindowMode, &picture_attributes);
  return std::make_unique<RootPictureSurface>(display, picture);
}

RootPictureSurface::RootPictureSurface(Display* display, Picture picture)
    : display_(display), picture_(picture) {}

RootPictureSurface::~RootPictureSurface() {
  XRenderFreePicture(display_, picture_);
}

bool RootPictureSurface::BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) {
  std::vector<XRectangle> rectangles;
  rectangles.reserve(blocks.size());
  for (const PixelRect& block : blocks) {
    XRectangle rectangle;
    if (ToXRectangle(block, rectangle))
      rectangles.push_back(rectangle);
  }
  // With nothing left to draw no request is sent, and the call still succeeds.
  if (!rectangles.empty()) {
    const XRenderColor color = PremultipliedColor(argb);
    XRenderFillRectangles(display_, PictOpOver, picture_, &color, rectangles.data(),
                          static_cast<int>(rectangles.size()));
    // Xlib buffers requests, so without the flush the blocks might appear late.
    XFlush(display_);
  }
  return true;
}

}  // namespace platform
