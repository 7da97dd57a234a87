#pragma once

// A window's pixmap as a compositing manager holds it: named once, it stays
// the same pixmap while the window moves on to new ones as it changes size.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

#include "platform/x11/unique_x_resource.h"

namespace testsupport {

class WindowPixmap {
 public:
  // The pixmap `window` has now; an empty one when the window is not
  // redirected or the server has no Composite extension.
  WindowPixmap(Display* display, ::Window window);
  WindowPixmap(const WindowPixmap&) = delete;
  WindowPixmap& operator=(const WindowPixmap&) = delete;

  bool Named() const { return static_cast<bool>(pixmap_); }
  // Every pixel, as stored (a 32-bit window's are premultiplied ARGB), row by row.
  std::vector<std::uint32_t> Pixels() const;
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  Display* display_;
  platform::UniquePixmap pixmap_;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace testsupport
