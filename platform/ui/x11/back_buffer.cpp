#include "platform/ui/x11/back_buffer.h"

namespace platform {

BackBuffer::BackBuffer(Display* display, ::Window window, FontCache& fonts)
    : display_(display),
      window_(window),
      visual_(DefaultVisual(display, DefaultScreen(display))),
      colormap_(DefaultColormap(display, DefaultScreen(display))),
      depth_(DefaultDepth(display, DefaultScreen(display))),
      fonts_(fonts),
      copy_gc_(display, window) {}

XftCanvas& BackBuffer::Canvas(int width, int height) {
  if (pixmap_ && width == width_ && height == height_)
    return *canvas_;
  canvas_.reset();
  pixmap_ = UniquePixmap(
      display_, XCreatePixmap(display_, window_, static_cast<unsigned>(width),
                              static_cast<unsigned>(height), static_cast<unsigned>(depth_)));
  width_ = width;
  height_ = height;
  canvas_ = std::make_unique<XftCanvas>(display_, pixmap_.Get(), visual_, colormap_, fonts_);
  return *canvas_;
}

void BackBuffer::CopyToWindow() {
  if (!pixmap_)
    return;
  XCopyArea(display_, pixmap_.Get(), window_, copy_gc_.Get(), 0, 0, static_cast<unsigned>(width_),
            static_cast<unsigned>(height_), 0, 0);
}

}  // namespace platform
