#pragma once

// An off-screen picture of a window, painted through a canvas and copied to
// the window in one step, so the window never shows a half-painted frame.

#include <X11/Xlib.h>

#include <functional>
#include <memory>

#include "platform/core/composition_state.h"
#include "platform/ui/recording_canvas.h"
#include "platform/ui/x11/xft_canvas.h"
#include "platform/ui/x11/xft_font.h"
#include "platform/x11/unique_x_resource.h"

namespace platform {

class BackBuffer {
 public:
  using Painter = std::function<void(TCanvas&)>;

  // For `window`, of the screen's default visual and depth.
  BackBuffer(Display* display, ::Window window, FontCache& fonts);
  ~BackBuffer();
  BackBuffer(const BackBuffer&) = delete;
  BackBuffer& operator=(const BackBuffer&) = delete;

  // The canvas over a buffer of this size; buffer and canvas are made again
  // when the size differs from the last one asked for.
  XftCanvas& Canvas(int width, int height);
  // Copies the buffer to the window's top-left corner.
  void CopyToWindow();
  // Paints a frame of this size through `paint` and copies it to the window,
  // unless the window is known to show that very frame already: on a
  // composited screen, where nothing else draws on its pixels, a repaint
  // that changes nothing then sends nothing, and the compositing manager
  // has nothing to redraw.
  void Present(int width, int height, const Painter& paint);
  // The window's pixels are no longer what was copied to it (an exposure).
  void WindowPixelsLost() { presented_.reset(); }
  // None until the first Canvas().
  Pixmap Picture() const { return pixmap_.Get(); }

 private:
  bool Presented(int width, int height, const RecordingCanvas& frame) const;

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
  // What the last Present copied to the window, while the window still
  // shows it.
  std::unique_ptr<RecordingCanvas> presented_;
  // Once the screen starts or stops compositing, the window's pixels may be
  // what the screen showed there, outlines and all.
  Subscription composition_listener_;
};

}  // namespace platform
