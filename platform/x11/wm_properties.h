#pragma once

// The properties a top-level window tells the window manager about itself,
// and those the window manager sets on it.

#include <X11/Xlib.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace platform {

// A property's value as read, in items of format 32, with the type and
// format it has: no items when it is absent, of another type than the one
// asked for, or of another format.
struct PropertyValues {
  Atom type = None;
  int format = 0;
  std::vector<long> values;
};
PropertyValues ReadProperty32(Display* display, ::Window window, Atom property, Atom type);
// A CARDINAL of the program's own.
void SetCardinalProperty(Display* display, ::Window window, const char* property, long value);

// WM_NAME, _NET_WM_NAME and the icon names.
void SetWindowTitle(Display* display, ::Window window, const std::string& utf8_title);
// WM_CLASS, WM_CLIENT_MACHINE, _NET_WM_PID, WM_PROTOCOLS (WM_DELETE_WINDOW) and WM_HINTS.
void SetClientIdentity(Display* display, ::Window window);
// _NET_WM_ICON from 0xAARRGGBB pixels.
void SetWindowIcon(Display* display, ::Window window, int width, int height,
                   const std::vector<std::uint32_t>& pixels);
// WM_NORMAL_HINTS: the program's own position and size, placed by the frame's
// top-left corner.
void SetPlacementHints(Display* display, ::Window window, int x, int y, int width, int height);
// WM_NORMAL_HINTS for a window of one size only, placed where the program
// puts it.
void SetFixedPlacementHints(Display* display, ::Window window, int x, int y, int width, int height);
// WM_TRANSIENT_FOR: the window it stays over.
void SetTransientFor(Display* display, ::Window window, ::Window owner);
// _NET_WM_WINDOW_TYPE, by the type's atom name ("_NET_WM_WINDOW_TYPE_DIALOG").
void SetWindowType(Display* display, ::Window window, const char* type);
// _NET_WM_STATE holding one state atom ("_NET_WM_STATE_MODAL"), set before the
// window is first mapped.
void SetInitialWindowState(Display* display, ::Window window, const char* state);
// _MOTIF_WM_HINTS: border, title and window menu, and only moving and closing
// offered: no resizing, maximising or minimising.
void SetMoveAndCloseOnly(Display* display, ::Window window);
// A UTF8_STRING property of the program's own.
void SetUtf8Property(Display* display, ::Window window, const char* property,
                     const std::string& value);

bool WindowManagerRunning(Display* display);
// WM_STATE Iconic, or _NET_WM_STATE holding _NET_WM_STATE_HIDDEN.
bool ReadMinimized(Display* display, ::Window window);

// The top-level window that holds `window`: its window-manager frame, or
// itself when unmanaged.
::Window TopLevelAncestor(Display* display, ::Window window);

// No more of a string property than this is read.
inline constexpr long kMaxStringPropertyBytes = 1 << 20;
// The bytes of an 8-bit property of the given type, the first
// kMaxStringPropertyBytes of them; nullopt when the window has no such
// property, or it is of another type or format.
std::optional<std::string> ReadStringProperty(Display* display, ::Window window, Atom property,
                                              Atom type);

}  // namespace platform
