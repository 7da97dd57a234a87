#pragma once

// Where the overlay window lies and how large it is, worked out on plain
// rectangles (screen coordinates unless said otherwise).

#include <optional>
#include <span>
#include <vector>

#include "platform/drawing/rectangle_outline.h"

namespace platform::overlay_box {

// The smallest box that holds both.
PixelRect Union(const PixelRect& a, const PixelRect& b);

// The smallest box that holds every rectangle; there has to be at least one.
PixelRect BoxOf(std::span<const PixelRect> rectangles);

// The window spans the box it first has to show and half as much again on
// every side, at least 16 pixels above and below and 96 to either side: the
// growing outlines of a pulse, and those of a neighbouring control on the
// same row that starts to pulse meanwhile, then fit without moving it or
// changing its size. A compositing manager may go on presenting a window
// that moved or changed size with its old pixels, or at its old size, for
// several frames: a whole step of a pulse. Its corner is held to the 16-bit
// coordinate range and its size to 1 .. 65535.
PixelRect Around(const PixelRect& box);

// Just above and left of the screen: shown whole there, the window covers
// nothing of it.
PixelRect OffScreen(const PixelRect& box);

// The rectangles in the coordinates of a window whose corner lies at `origin`.
std::vector<PixelRect> Relative(std::span<const PixelRect> rectangles, const PixelRect& origin);

// One draw onto the overlay window.
struct Draw {
  // Where the window lies, once it has been given a size to draw at; none
  // before.
  std::optional<PixelRect> window;
  // The box of every rectangle it is to show, those of this draw included.
  PixelRect drawn;
  // The box of this draw's rectangles.
  PixelRect needed;
  // Nothing drawn before is to stay: the first draw of a pulse, or one that
  // replaces what was there.
  bool afresh = false;
};

// The box the window has to take before it shows the draw, or none when it
// shows it where it lies. It moves or changes size when the draw does not
// fit in it, and shrinks when it starts afresh far larger than the draw
// needs: a compositing manager repaints the whole window when its shape
// changes. Where the box it needs fits in the window's size, it keeps that
// size, centred on what it shows: a resize gives the window a new pixmap
// that the server fills from what lies below it, and a compositing manager
// may show that for a frame, even as an opaque box; a move keeps the pixels.
std::optional<PixelRect> BoxToTake(const Draw& draw);

}  // namespace platform::overlay_box
