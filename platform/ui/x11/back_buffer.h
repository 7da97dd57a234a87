#pragma once

// An off-screen picture of a window, painted through a canvas and copied to
// the window in one step, so the window never shows a half-painted frame.

#include <X11/Xlib.h>

#include <memory>

#include "platform/ui/x11/xft_canvas.h"
#include "platform/ui/x11/xft_font.h"
#include "platform/x11/unique_x_resource.h"

namespace platform {

class BackBuffer {
 public:
  // For `window`, of the screen's default visual and depth.
  BackBuffer(Display* display, ::Window window, FontCache& fonts);
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  // The canvas over a buffer of this size; buffer and canvas are made again
  // when the size differs from the last one asked for.
  XftCanvas& Canvas(int width, int height);
  // Copies the buffer to the window's top-left corner.
  void CopyToWindow();
  // None until the first Canvas().
  Pixmap Picture() const { return pixmap_.Get(); }

 private:
  Display* display_;
  ::Window window_;
  Visual* visual_;
  Colormap colormap_;
  int depth_;
  FontCache& fonts_;
  UniqueGC copy_gc_;
  UniquePixmap pixmap_;
  int width_ = 0;
  int height_ = 0;
  std::unique_ptr<XftCanvas> canvas_;
};

}  // namespace platform
