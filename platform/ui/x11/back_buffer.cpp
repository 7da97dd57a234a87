/*
 * Records a frame, compares it with the last one copied, and draws it into the pixmap and onto the
 * window when the two differ or the window's pixels are in doubt. A caller may also draw through
 * Canvas and finish with CopyToWindow, which skips the comparison. Both routes share one pixmap,
 * and presented_ holds a frame just as long as the window is known to show it.
 */
#include "platform/ui/x11/back_buffer.h"

namespace platform {

BackBuffer::BackBuffer(Display* display, ::Window window, FontCache& fonts)
    : display_(display),
      window_(window),
      visual_(DefaultVisual(display, DefaultScreen(display))),
      colormap_(DefaultColormap(display, DefaultScreen(display))),
      depth_(DefaultDepth(display, DefaultScreen(display))),
      fonts_(fonts),
      copy_gc_(display, window),
      composition_listener_(CompositionState::Subscribe([this] { WindowPixelsLost(); })) {}

BackBuffer::~BackBuffer() = default;

// Whoever takes the canvas may paint the buffer anew.
XftCanvas& BackBuffer::Canvas(int width, int height) {
  presented_.reset();
  if (pixmap_ && width == width_ && height == height_)
    return *canvas_;
  // The canvas draws on the old pixmap, so it goes before that pixmap is replaced.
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

void BackBuffer::Present(int width, int height, const Painter& paint) {
  auto frame = std::make_unique<RecordingCanvas>();
  paint(*frame);
  if (Presented(width, height, *frame))
    return;
  frame->ReplayOnto(Canvas(width, height));
  CopyToWindow();
  // Stored last, because Canvas clears presented_ on the way.
  presented_ = std::move(frame);
}

// Without a compositing manager, drawing on the screen (the pulse's outlines
// among it) lands on the window's pixels, and only a copy wipes it.
bool BackBuffer::Presented(int width, int height, const RecordingCanvas& frame) const {
  return CompositionState::Composited() && presented_ && pixmap_ && width == width_ &&
         height == height_ && *presented_ == frame;
}

}  // namespace platform
