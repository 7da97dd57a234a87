#pragma once

// _NET_FRAME_EXTENTS: how wide the window manager's frame is on each side,
// as it announces it on the window.

#include <X11/Xlib.h>

#include <chrono>
#include <optional>
#include <span>

#include "platform/core/geometry.h"

namespace platform {

// No frame side is wider than this; a larger value is a mistake.
inline constexpr long kMaxFrameExtent = 512;

// The property's value as read: four CARDINALs of format 32, each 0 to
// kMaxFrameExtent. Anything else cannot be a frame: nullopt.
std::optional<FrameExtents> ParseFrameExtents(Atom type, int format, std::span<const long> values);

// Asks the window manager to set _NET_FRAME_EXTENTS on a window it has not
// mapped yet.
void RequestFrameExtents(Display* display, ::Window window);
// The value on the window now; nullopt when absent or not a frame.
std::optional<FrameExtents> ReadFrameExtents(Display* display, ::Window window);

// Takes the notices of a change of _NET_FRAME_EXTENTS on `window` out of the
// queue (every other event stays where it was) until one brings a frame;
// when none is queued and a window manager runs, asks it again and waits up
// to `timeout` for one. Nullopt when none came.
std::optional<FrameExtents> AwaitFrameExtents(Display* display, ::Window window,
                                              std::chrono::milliseconds timeout);

}  // namespace platform
