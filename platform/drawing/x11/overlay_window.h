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
int DestroyXFixesRegion(Display* display, XID region);
using UniqueRegion = UniqueXResource<DestroyXFixesRegion>;

// Override-redirect, 32-bit ARGB, raised above every other window when it
// starts to show something, and with an empty input shape: clicks and
// pointer crossings go to whatever lies below, which never learns it is
// there. It spans twice the height of what it shows and reaches further
// sideways, so that the growing outlines of a pulse, and those of a
// neighbouring label pulsing by turns, fit without moving it. While a pulse
// runs its shape is the whole window and only its pixels change, each change
// in one request: a change of shape or place may reach the screen a frame or
// more apart from the pixels that go with it. Once the pulse has ended its
// shape is empty, so it may stay mapped between pulses: mapping it again
// would make a fading compositing manager fade the next outline in.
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
  // Makes every pixel drawn so far transparent; the window stays where it
  // is, mapped or not, its shape as it was.
  void Erase();
  // With nothing drawn, the shape empty again: the pulse has ended. The
  // window stays mapped, showing nothing of the screen; Hide unmaps it.
  void EmptyShape();
  void Show();
  void Hide();
  bool Drawn() const { return !drawn_.empty(); }
  bool Shown() const { return shown_; }
  ::Window Handle() const { return window_.Get(); }

 private:
  // One blend as drawn, in screen coordinates cut to the 16-bit range.
  struct Stroke {
    XRenderColor color;
    std::vector<PixelRect> rectangles;
  };

  void Describe();
  void PassInputThrough();
  void Draw(std::uint32_t argb, std::span<const PixelRect> blocks, bool replacing);
  // The box of every stroke's rectangles; there has to be one.
  PixelRect DrawnBox() const;
  // Every stroke's rectangles, in screen coordinates.
  std::vector<PixelRect> AllDrawn() const;
  // Every stroke's rectangles, in the window's coordinates.
  std::vector<XRectangle> DrawnRectangles() const;
  // The rectangles (screen coordinates) in the window's coordinates.
  std::vector<XRectangle> InWindow(std::span<const PixelRect> rectangles) const;
  // Moves and sizes the window to `box`; what it holds is drawn again.
  void Cover(const XRectangle& box);
  // Moves the window just off the screen, keeping its size.
  void Park();
  void TakeInWholeWindow();
  void MakeBack();
  void PaintBack(const std::vector<XRectangle>& area);
  void Present(const std::vector<XRectangle>& area);

  Display* display_;
  UniqueXResource<XFreeColormap> colormap_;
  // Where the window lies on the screen. It starts at the size a typical
  // control's pulse needs, so that the first outline only moves it.
  XRectangle box_;
  UniqueWindow window_;
  XRenderPictFormat* format_;
  UniquePicture picture_;
  // What the window is to show, drawn here first so that each change
  // reaches the window in one request.
  UniquePixmap back_;
  UniquePicture back_picture_;
  // A new window has no shape: all of it shows.
  bool whole_window_shown_ = true;
  bool shown_ = false;
  std::vector<Stroke> drawn_;
};

}  // namespace platform
