#pragma once

// Device contexts: what the drawing API draws on. Free of X types.

#include <memory>

namespace platform {

class DrawingSurface;

struct ScreenDC;
using HDC = ScreenDC*;

struct NativeWindow;
using HWND = NativeWindow*;

// With no window, a device context for the whole screen: drawing on it lands
// over every window and stays until whatever lies there repaints. While a
// compositing manager runs it lands on an overlay window instead, which the
// program's window wipes whole whenever it repaints. Only the
// whole screen is offered; any window yields nullptr, and so does a display
// that cannot blend. Drawing goes over the program's own X connection, so it
// is ordered after the program's earlier requests; a device context must not
// outlive that connection (CloseXDisplay).
HDC GetDC(HWND window);

// Gives the caller's hold on `dc` back; returns 1 when it was released, 0 for
// a device context that GetDC did not hand out. A graphics object made over
// the device context keeps it alive for itself.
int ReleaseDC(HWND window, HDC dc);

// A device context drawing onto `surface`, handed out and released as GetDC's
// are; GetDC(nullptr) is one over the screen's surface. nullptr for no surface.
HDC CreateSurfaceDC(std::unique_ptr<DrawingSurface> surface);

}  // namespace platform
