#pragma once

// A window's pixmap as a compositing manager holds it: named once, it stays
// the same pixmap while the window moves on to new ones as it changes size.

#include <X11/Xlib.h>

#include <cstdint>
#include <vector>

namespace testsupport {

class WindowPixmap {
 public:
  // The pixmap `window` has now; an empty one when the window is not
  // redirected or the server has no Composite extension.
  WindowPixmap(Display* display, ::Window window);
  ~WindowPixmap();
  WindowPixmap(const WindowPixmap&) = delete;
  WindowPixmap& operator=(const WindowPixmap&) = delete;

  bool Named() const { return pixmap_ != 0; }
  // Every pixel, as stored (a 32-bit window's are premultiplied ARGB), row by row.
  std::vector<std::uint32_t> Pixels() const;
  int Width() const { return width_; }
  int Height() const { return height_; }

 private:
  Display* display_;
  Pixmap pixmap_ = 0;
  int width_ = 0;
  int height_ = 0;
};

}  // namespace testsupport
