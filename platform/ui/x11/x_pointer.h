#pragma once

// The pointer as the X server tells it: its buttons in the platform's
// terms, the buttons an event's state shows down, and the questions asked of
// the server about it.

#include <X11/Xlib.h>

#include <optional>

#include "platform/core/geometry.h"
#include "platform/ui/form_window.h"
#include "platform/ui/held_buttons.h"

namespace platform {

PointerButton ButtonOf(unsigned x_button);
// The buttons that can hold the capture which an event's state shows down.
ButtonSet HeldInState(unsigned state);

// Where the pointer lies on `window`; nullopt when it is on another screen.
std::optional<TPoint> QueryPointer(Display* display, ::Window window);
// The buttons the server shows down now, wherever the pointer is.
ButtonSet QueryHeldButtons(Display* display, ::Window window);

// Motion piles up while a tick runs; only the latest position matters. Takes
// the run of motion on `window` that follows at once out of the queue and
// returns the last of them (`event` when none follows). Motion queued after
// a press or a crossing stays: it belongs after it.
XMotionEvent LatestMotion(Display* display, ::Window window, const XMotionEvent& event);

}  // namespace platform
