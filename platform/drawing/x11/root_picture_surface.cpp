/*
 * Blends blocks onto a window through one XRender picture that lives as long as the surface.
 * Create checks the extension and finds a format for the window's visual before making the
 * picture, and the object takes it over and frees it, so the display must outlive the surface.
 */
#include "platform/drawing/x11/root_picture_surface.h"

#include "platform/drawing/x11/xrender_fill.h"

namespace platform {
namespace {

// A screen's root window has the screen's root visual, which the connection
// already knows; any other window's is asked for.
Visual* RootVisual(Display* display, ::Window root) {
  for (int screen = 0; screen < ScreenCount(display); ++screen) {
    if (RootWindow(display, screen) == root)
      return DefaultVisual(display, screen);
  }
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, root, &attributes) ? attributes.visual : nullptr;
}

}  // namespace

std::unique_ptr<RootPictureSurface> RootPictureSurface::Create(Display* display, ::Window root) {
  int event_base = 0;
  int error_base = 0;
  if (!XRenderQueryExtension(display, &event_base, &error_base))
    return nullptr;
  Visual* visual = RootVisual(display, root);
  XRenderPictFormat* format =
      visual != nullptr ? XRenderFindVisualFormat(display, visual) : nullptr;
  if (format == nullptr)
    return nullptr;
  XRenderPictureAttributes picture_attributes{};
  // By default child windows clip what is drawn on their parent, which would hide the blocks
  // wherever another window lies.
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
  const std::vector<XRectangle> rectangles = ToXRectanglesCut(blocks);
  if (!rectangles.empty()) {
    // PictOpOver expects colour channels already multiplied by alpha: white at alpha 0x80 goes in
    // at about half strength.
    const XRenderColor color = PremultipliedColor(argb);
    XRenderFillRectangles(display_, PictOpOver, picture_, &color, rectangles.data(),
                          static_cast<int>(rectangles.size()));
  }
  // Blocks that leave no rectangles still count as drawn. Nothing is flushed here, so the request
  // may wait in Xlib's buffer.
  return true;
}

}  // namespace platform
