#include "platform/drawing/x11/overlay_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>

#include "platform/drawing/x11/xrender_fill.h"
#include "platform/x11/x_connection.h"

namespace platform {
namespace {

::Window CreateArgbWindow(Display* display, int screen, const XVisualInfo& visual,
                          Colormap colormap) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.colormap = colormap;
  attributes.border_pixel = 0;
  // Pixel 0 of a 32-bit visual is fully transparent: wherever nothing is
  // drawn, the desktop shows through from the moment the window maps.
  attributes.background_pixel = 0;
  return XCreateWindow(display, RootWindow(display, screen), 0, 0,
                       static_cast<unsigned>(DisplayWidth(display, screen)),
                       static_cast<unsigned>(DisplayHeight(display, screen)), 0, visual.depth,
                       InputOutput, visual.visual,
                       CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
}

}  // namespace

int FreeXRenderPicture(Display* display, XID picture) {
  XRenderFreePicture(display, picture);
  return 0;
}

std::unique_ptr<OverlayWindow> OverlayWindow::Create(Display* display, int screen) {
  int event_base = 0;
  int error_base = 0;
  if (!XRenderQueryExtension(display, &event_base, &error_base) ||
      !XFixesQueryExtension(display, &event_base, &error_base)) {
    return nullptr;
  }
  XVisualInfo visual;
  if (!XMatchVisualInfo(display, screen, 32, TrueColor, &visual))
    return nullptr;
  if (XRenderFindVisualFormat(display, visual.visual) == nullptr)
    return nullptr;
  return std::make_unique<OverlayWindow>(Checked{}, display, screen, visual);
}

OverlayWindow::OverlayWindow(Checked, Display* display, int screen, const XVisualInfo& visual)
    : display_(display),
      width_(DisplayWidth(display, screen)),
      height_(DisplayHeight(display, screen)),
      colormap_(display,
                XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone)),
      window_(display, CreateArgbWindow(display, screen, visual, colormap_.Get())),
      picture_(display,
               XRenderCreatePicture(display, window_.Get(),
                                    XRenderFindVisualFormat(display, visual.visual), 0, nullptr)) {
  Describe();
  PassInputThrough();
}

// Compositing managers pick windows out by class and type to leave them
// without shadows or fades. A drag-and-drop window is the nearest kind: it
// floats over everything for a moment and takes no input.
void OverlayWindow::Describe() {
  XClassHint class_hint{const_cast<char*>("hoverpulse-overlay"), const_cast<char*>("Hoverpulse")};
  XSetClassHint(display_, window_.Get(), &class_hint);
  XStoreName(display_, window_.Get(), "hoverpulse overlay");
  const Atom type = XAtom("_NET_WM_WINDOW_TYPE_DND");
  XChangeProperty(display_, window_.Get(), XAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&type), 1);
}

void OverlayWindow::PassInputThrough() {
  const XserverRegion nowhere = XFixesCreateRegion(display_, nullptr, 0);
  XFixesSetWindowShapeRegion(display_, window_.Get(), ShapeInput, 0, 0, nowhere);
  XFixesDestroyRegion(display_, nowhere);
}

void OverlayWindow::Show() {
  XMapRaised(display_, window_.Get());
  // Whatever the server put into the fresh backing pixmap goes before the
  // compositing manager sees it: both travel in the same request batch.
  const XRenderColor transparent{0, 0, 0, 0};
  XRenderFillRectangle(display_, PictOpSrc, picture_.Get(), &transparent, 0, 0,
                       static_cast<unsigned>(width_), static_cast<unsigned>(height_));
  shown_ = true;
}

void OverlayWindow::Blend(std::uint32_t argb, std::span<const PixelRect> blocks) {
  const std::vector<XRectangle> rectangles = ToXRectangles(blocks);
  if (rectangles.empty())
    return;
  if (!shown_)
    Show();
  const XRenderColor color = PremultipliedColor(argb);
  XRenderFillRectangles(display_, PictOpOver, picture_.Get(), &color, rectangles.data(),
                        static_cast<int>(rectangles.size()));
  drawn_.insert(drawn_.end(), rectangles.begin(), rectangles.end());
}

void OverlayWindow::Erase() {
  if (drawn_.empty())
    return;
  const XRenderColor transparent{0, 0, 0, 0};
  XRenderFillRectangles(display_, PictOpSrc, picture_.Get(), &transparent, drawn_.data(),
                        static_cast<int>(drawn_.size()));
  drawn_.clear();
}

void OverlayWindow::Hide() {
  drawn_.clear();
  if (!shown_)
    return;
  XUnmapWindow(display_, window_.Get());
  shown_ = false;
}

}  // namespace platform
