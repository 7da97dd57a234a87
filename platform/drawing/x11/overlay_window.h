#pragma once

// A transparent window for a compositing manager to blend over the desktop,
// no larger than the outlines it shows.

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

// Override-redirect, 32-bit ARGB, raised above every other window when it
// starts to show something, and with an empty input shape: clicks and
// pointer crossings go to whatever lies below, which never learns it is
// there. It spans about twice the box of what it shows, so that the growing
// outlines of a pulse fit without moving it, and from one outline to the
// next only its pixels change: a change of shape or place may reach the
// screen a frame before the pixels that go with it, showing nothing between
// two outlines. With nothing drawn its shape is empty, so it may stay mapped
// between pulses: mapping it again would make a fading compositing manager
// fade the next outline in.
class OverlayWindow {
  struct Checked {};

 public:
  // nullptr when the screen has no 32-bit visual, no XRender or no XFixes.
  static std::unique_ptr<OverlayWindow> Create(Display* display, int screen);
  // For Create, once it has found what the window needs.
  OverlayWindow(Checked, Display* display, int screen, const XVisualInfo& visual);
  OverlayWindow(const OverlayWindow&) = delete;
  OverlayWindow& operator=(const OverlayWindow&) = delete;

  // Blends `argb` (not premultiplied) source-over onto each block, in screen
  // coordinates; the window grows to take in what it did not cover yet.
  void Blend(std::uint32_t argb, std::span<const PixelRect> blocks);
  // Erase and Blend in one: the screen shows either what was drawn before
  // or the new blocks alone, never neither.
  void Replace(std::uint32_t argb, std::span<const PixelRect> blocks);
  // Makes every pixel drawn so far transparent and the shape empty again;
  // the window stays where it is, mapped or not.
  void Erase();
  void Show();
  void Hide();
  bool Drawn() const { return !drawn_.empty(); }
  bool Shown() const { return shown_; }
  ::Window Handle() const { return window_.Get(); }

 private:
  // One blend as drawn, in screen coordinates.
  struct Stroke {
    XRenderColor color;
    std::vector<XRectangle> rectangles;
  };

  void Describe();
  void PassInputThrough();
  // Moves and sizes the window to `box`; what it held is drawn again.
  void Draw(std::uint32_t argb, std::span<const PixelRect> blocks, bool replacing);
  XRectangle NewBox(const XRectangle& needed) const;
  void Cover(const XRectangle& box);
  void Fill(const Stroke& stroke);
  void Clear(const Stroke& stroke);
  void ClearPixels();

  Display* display_;
  UniqueXResource<XFreeColormap> colormap_;
  UniqueWindow window_;
  UniquePicture picture_;
  bool shown_ = false;
  // Where the window lies on the screen.
  XRectangle box_{0, 0, 1, 1};
  std::vector<Stroke> drawn_;
};

}  // namespace platform
