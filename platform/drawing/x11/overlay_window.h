#pragma once

// A transparent window over the whole screen for a compositing manager to
// blend over the desktop.

#include <X11/Xlib.h>
#include <X11/extensions/Xrender.h>

#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "platform/drawing/rectangle_outline.h"
#include "platform/x11/unique_x_resource.h"

namespace platform {

int FreeXRenderPicture(Display* display, XID picture);
using UniquePicture = UniqueXResource<FreeXRenderPicture>;

// Override-redirect, 32-bit ARGB, above every other window while it shows,
// and with an empty input shape: clicks and pointer crossings go to whatever
// lies below, which never learns it is there. It shows only while something
// is drawn on it.
class OverlayWindow {
  struct Checked {};

 public:
  // nullptr when the screen has no 32-bit visual or no XRender.
  static std::unique_ptr<OverlayWindow> Create(Display* display, int screen);
  // For Create, once it has found what the window needs.
  OverlayWindow(Checked, Display* display, int screen, const XVisualInfo& visual);
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  // Blends `argb` (not premultiplied) source-over onto each block, in screen
  // coordinates, showing the window first when it is hidden.
  void Blend(std::uint32_t argb, std::span<const PixelRect> blocks);
  // Makes every pixel drawn so far transparent again; the window stays up.
  void Erase();
  // Takes the window off the screen. Its pixels go with it: the next Blend
  // starts on a transparent window.
  void Hide();
  bool Drawn() const { return !drawn_.empty(); }
  bool Shown() const { return shown_; }
  ::Window Handle() const { return window_.Get(); }

 private:
  void Show();
  void Describe();
  void PassInputThrough();

  Display* display_;
  int width_;
  int height_;
  UniqueXResource<XFreeColormap> colormap_;
  UniqueWindow window_;
  UniquePicture picture_;
  bool shown_ = false;
  // What Erase has to make transparent again.
  std::vector<XRectangle> drawn_;
};

}  // namespace platform
