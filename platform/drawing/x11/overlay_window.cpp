#include "platform/drawing/x11/overlay_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "platform/drawing/x11/xrender_fill.h"
#include "platform/x11/wm_properties.h"
#include "platform/x11/x_connection.h"

namespace platform {
namespace {

constexpr XRenderColor kTransparent{0, 0, 0, 0};

::Window CreateArgbWindow(Display* display, int screen, const XVisualInfo& visual,
                          Colormap colormap) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.colormap = colormap;
  attributes.border_pixel = 0;
  // Pixel 0 of a 32-bit visual is fully transparent: wherever nothing is
  // drawn, the desktop shows through, also on parts a resize uncovers.
  attributes.background_pixel = 0;
  return XCreateWindow(display, RootWindow(display, screen), 0, 0, 1, 1, 0, visual.depth,
                       InputOutput, visual.visual,
                       CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &attributes);
}

// The window's shape of that kind: the rectangles, or the whole window
// when there are none to give.
void SetShape(Display* display, ::Window window, int kind,
              std::optional<std::vector<XRectangle>> rectangles) {
  if (!rectangles) {
    XFixesSetWindowShapeRegion(display, window, kind, 0, 0, None);
    return;
  }
  const XserverRegion region =
      XFixesCreateRegion(display, rectangles->data(), static_cast<int>(rectangles->size()));
  XFixesSetWindowShapeRegion(display, window, kind, 0, 0, region);
  XFixesDestroyRegion(display, region);
}

long Right(const XRectangle& r) {
  return static_cast<long>(r.x) + r.width;
}
long Bottom(const XRectangle& r) {
  return static_cast<long>(r.y) + r.height;
}

XRectangle Union(const XRectangle& a, const XRectangle& b) {
  const long left = std::min<long>(a.x, b.x);
  const long top = std::min<long>(a.y, b.y);
  return {static_cast<short>(left), static_cast<short>(top),
          static_cast<unsigned short>(std::max(Right(a), Right(b)) - left),
          static_cast<unsigned short>(std::max(Bottom(a), Bottom(b)) - top)};
}

bool Inside(const XRectangle& inner, const XRectangle& outer) {
  return inner.x >= outer.x && inner.y >= outer.y && Right(inner) <= Right(outer) &&
         Bottom(inner) <= Bottom(outer);
}

XRectangle BoxOf(std::span<const XRectangle> rectangles) {
  XRectangle box = rectangles.front();
  for (const XRectangle& rectangle : rectangles.subspan(1))
    box = Union(box, rectangle);
  return box;
}

// The window spans twice the box it first has to show, centred on it: the
// growing outlines of a pulse then fit without moving it, and a compositing
// manager sees only the shape and the pixels change from one to the next.
XRectangle Around(const XRectangle& box) {
  const long left = static_cast<long>(box.x) - box.width / 2;
  const long top = static_cast<long>(box.y) - box.height / 2;
  const auto clamp = [](long value) {
    return static_cast<short>(std::clamp<long>(value, std::numeric_limits<short>::min(),
                                               std::numeric_limits<short>::max()));
  };
  const auto size = [](long value) {
    return static_cast<unsigned short>(
        std::clamp<long>(value, 1, std::numeric_limits<unsigned short>::max()));
  };
  return {clamp(left), clamp(top), size(2L * box.width), size(2L * box.height)};
}

// A window far larger than what it shows would make the compositing manager
// repaint more than it has to when it moves.
bool TooLarge(const XRectangle& window, const XRectangle& needed) {
  return static_cast<long>(window.width) * window.height >
         16L * static_cast<long>(needed.width) * needed.height;
}

// The rectangles in the coordinates of a window whose corner lies at `origin`.
std::vector<XRectangle> Relative(std::span<const XRectangle> rectangles, const XRectangle& origin) {
  std::vector<XRectangle> moved(rectangles.begin(), rectangles.end());
  for (XRectangle& rectangle : moved) {
    rectangle.x = static_cast<short>(rectangle.x - origin.x);
    rectangle.y = static_cast<short>(rectangle.y - origin.y);
  }
  return moved;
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
      colormap_(display,
                XCreateColormap(display, RootWindow(display, screen), visual.visual, AllocNone)),
      window_(display, CreateArgbWindow(display, screen, visual, colormap_.Get())),
      picture_(display,
               XRenderCreatePicture(display, window_.Get(),
                                    XRenderFindVisualFormat(display, visual.visual), 0, nullptr)) {
  Describe();
  PassInputThrough();
  SetShape(display_, window_.Get(), ShapeBounding, std::vector<XRectangle>{});
}

// Compositing managers pick windows out by class and type. A desktop window
// is the one kind that they give no shadow by default: a shadow would darken
// the screen around each outline, and inside it.
void OverlayWindow::Describe() {
  XClassHint class_hint{const_cast<char*>("hoverpulse-overlay"), const_cast<char*>("Hoverpulse")};
  XSetClassHint(display_, window_.Get(), &class_hint);
  XStoreName(display_, window_.Get(), "hoverpulse overlay");
  SetWindowType(display_, window_.Get(), "_NET_WM_WINDOW_TYPE_DESKTOP");
}

void OverlayWindow::PassInputThrough() {
  SetShape(display_, window_.Get(), ShapeInput, std::vector<XRectangle>{});
}

void OverlayWindow::Show() {
  if (shown_)
    return;
  XMapRaised(display_, window_.Get());
  shown_ = true;
}

void OverlayWindow::Hide() {
  Erase();
  if (!shown_)
    return;
  XUnmapWindow(display_, window_.Get());
  shown_ = false;
}

void OverlayWindow::Blend(std::uint32_t argb, std::span<const PixelRect> blocks) {
  Draw(argb, blocks, false);
}

void OverlayWindow::Replace(std::uint32_t argb, std::span<const PixelRect> blocks) {
  Draw(argb, blocks, true);
}

void OverlayWindow::Draw(std::uint32_t argb, std::span<const PixelRect> blocks, bool replacing) {
  std::vector<XRectangle> rectangles = ToXRectangles(blocks);
  if (rectangles.empty()) {
    if (replacing)
      Erase();
    return;
  }
  const bool was_empty = drawn_.empty();
  const XRectangle needed = BoxOf(rectangles);
  Stroke stroke{PremultipliedColor(argb), std::move(rectangles)};
  if (!Inside(needed, box_) || ((replacing || was_empty) && TooLarge(box_, needed))) {
    if (replacing)
      Erase();
    drawn_.push_back(std::move(stroke));
    Cover(NewBox(needed));
  } else {
    if (replacing) {
      for (const Stroke& gone : drawn_)
        Clear(gone);
      drawn_.clear();
    }
    drawn_.push_back(std::move(stroke));
    if (was_empty)
      SetShape(display_, window_.Get(), ShapeBounding, std::nullopt);
    Fill(drawn_.back());
  }
  if (was_empty && shown_)
    XRaiseWindow(display_, window_.Get());
}

// Where the window goes for `needed`: also over where it was, when that
// keeps it small, as for two labels pulsing by turns; from then on their
// outlines take turns without the window moving.
XRectangle OverlayWindow::NewBox(const XRectangle& needed) const {
  const XRectangle around = Around(drawn_.size() == 1 ? needed : Union(needed, box_));
  const XRectangle both = Union(around, box_);
  return TooLarge(both, needed) ? around : both;
}

// The window takes its new place with nothing showing. What a resize leaves
// in the window's new pixmap is not ours to show (a compositing manager may
// present it as an opaque box), and the server may let the compositing
// manager paint between any two of our requests: the pixels are made
// transparent before the shape takes them in, and the strokes are drawn
// after it, so that the manager hears of them as damage inside the shape.
void OverlayWindow::Cover(const XRectangle& box) {
  SetShape(display_, window_.Get(), ShapeBounding, std::vector<XRectangle>{});
  if (box.x != box_.x || box.y != box_.y || box.width != box_.width || box.height != box_.height) {
    XMoveResizeWindow(display_, window_.Get(), box.x, box.y, box.width, box.height);
    box_ = box;
  }
  ClearPixels();
  SetShape(display_, window_.Get(), ShapeBounding, std::nullopt);
  for (const Stroke& stroke : drawn_)
    Fill(stroke);
}

void OverlayWindow::ClearPixels() {
  XRenderFillRectangle(display_, PictOpSrc, picture_.Get(), &kTransparent, 0, 0, box_.width,
                       box_.height);
}

void OverlayWindow::Fill(const Stroke& stroke) {
  const std::vector<XRectangle> local = Relative(stroke.rectangles, box_);
  XRenderFillRectangles(display_, PictOpOver, picture_.Get(), &stroke.color, local.data(),
                        static_cast<int>(local.size()));
}

void OverlayWindow::Clear(const Stroke& stroke) {
  const std::vector<XRectangle> local = Relative(stroke.rectangles, box_);
  XRenderFillRectangles(display_, PictOpSrc, picture_.Get(), &kTransparent, local.data(),
                        static_cast<int>(local.size()));
}

// The pixels go while the window still shows them, so that a compositing
// manager learns of the change as damage; then the window shows nothing.
void OverlayWindow::Erase() {
  if (drawn_.empty())
    return;
  for (const Stroke& gone : drawn_)
    Clear(gone);
  SetShape(display_, window_.Get(), ShapeBounding, std::vector<XRectangle>{});
  drawn_.clear();
}

}  // namespace platform
