#include "platform/drawing/x11/overlay_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>

#include <optional>

#include "platform/core/program_name.h"
#include "platform/drawing/overlay_box.h"
#include "platform/drawing/x11/xrender_fill.h"
#include "platform/x11/wm_properties.h"
#include "platform/x11/x_connection.h"

namespace platform {
namespace {

constexpr XRenderColor kTransparent{0, 0, 0, 0};

::Window CreateArgbWindow(Display* display, int screen, const XVisualInfo& visual,
                          Colormap colormap, const XRectangle& box) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.colormap = colormap;
  attributes.border_pixel = 0;
  // Pixel 0 of a 32-bit visual is fully transparent: wherever nothing is
  // drawn, the desktop shows through, also on parts a resize uncovers.
  attributes.background_pixel = 0;
  return XCreateWindow(display, RootWindow(display, screen), box.x, box.y, box.width, box.height, 0,
                       visual.depth, InputOutput, visual.visual,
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

PixelRect FromX(const XRectangle& r) {
  return {r.x, r.y, r.width, r.height};
}

}  // namespace

int FreeXRenderPicture(Display* display, XID picture) {
  XRenderFreePicture(display, picture);
  return 0;
}

int DestroyXFixesRegion(Display* display, XID region) {
  XFixesDestroyRegion(display, region);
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
      box_(ToXRectangle(overlay_box::OffScreen(overlay_box::Around({0, 0, 64, 30})))),
      window_(display, CreateArgbWindow(display, screen, visual, colormap_.Get(), box_)),
      format_(XRenderFindVisualFormat(display, visual.visual)),
      picture_(display, XRenderCreatePicture(display, window_.Get(), format_, 0, nullptr)) {
  Describe();
  PassInputThrough();
}

// Compositing managers pick windows out by class and type. A desktop window
// is the one kind that they give no shadow by default: a shadow would darken
// the screen around each outline, and inside it.
void OverlayWindow::Describe() {
  std::string instance = std::string(kProgramName) + "-overlay";
  XClassHint class_hint{instance.data(), const_cast<char*>(ProgramClass())};
  XSetClassHint(display_, window_.Get(), &class_hint);
  XStoreName(display_, window_.Get(), (std::string(kProgramName) + " overlay").c_str());
  SetWindowType(display_, window_.Get(), "_NET_WM_WINDOW_TYPE_DESKTOP");
}

void OverlayWindow::PassInputThrough() {
  SetShape(display_, window_.Get(), ShapeInput, std::vector<XRectangle>{});
}

// The server paints a window's background (transparent here) only where its
// shape lets it: a window mapped, or given a new size, while its shape is
// empty holds whatever lay below it, opaque, and a compositing manager that
// takes in a change of shape before a change of pixmap shows that for a
// frame. So the window is mapped whole, off the screen, and only then shaped
// to nothing.
void OverlayWindow::Show() {
  if (shown_)
    return;
  if (drawn_.empty())
    Park();
  TakeInWholeWindow();
  XMapRaised(display_, window_.Get());
  shown_ = true;
  EmptyShape();
}

void OverlayWindow::Park() {
  const XRectangle parked = ToXRectangle(overlay_box::OffScreen(FromX(box_)));
  if (parked.x == box_.x && parked.y == box_.y)
    return;
  box_ = parked;
  XMoveWindow(display_, window_.Get(), box_.x, box_.y);
}

void OverlayWindow::Hide() {
  Erase();
  EmptyShape();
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
  std::vector<PixelRect> rectangles = CutToXRange(blocks);
  if (rectangles.empty()) {
    if (replacing)
      Erase();
    return;
  }
  const bool was_empty = drawn_.empty();
  const PixelRect needed = overlay_box::BoxOf(rectangles);
  std::vector<XRectangle> changed = replacing ? DrawnRectangles() : std::vector<XRectangle>{};
  if (replacing)
    drawn_.clear();
  drawn_.push_back({PremultipliedColor(argb), std::move(rectangles)});
  const std::optional<PixelRect> box =
      overlay_box::BoxToTake({.window = back_ ? std::optional(FromX(box_)) : std::nullopt,
                              .drawn = DrawnBox(),
                              .needed = needed,
                              .afresh = replacing || was_empty});
  if (box) {
    Cover(ToXRectangle(*box));
  } else {
    const std::vector<XRectangle> added = InWindow(drawn_.back().rectangles);
    changed.insert(changed.end(), added.begin(), added.end());
    TakeInWholeWindow();
    PaintBack(changed);
    Present(changed);
  }
  if (was_empty && shown_)
    XRaiseWindow(display_, window_.Get());
}

PixelRect OverlayWindow::DrawnBox() const {
  PixelRect box = overlay_box::BoxOf(drawn_.front().rectangles);
  for (const Stroke& stroke : drawn_)
    box = overlay_box::Union(box, overlay_box::BoxOf(stroke.rectangles));
  return box;
}

std::vector<PixelRect> OverlayWindow::AllDrawn() const {
  std::vector<PixelRect> all;
  for (const Stroke& stroke : drawn_)
    all.insert(all.end(), stroke.rectangles.begin(), stroke.rectangles.end());
  return all;
}

std::vector<XRectangle> OverlayWindow::DrawnRectangles() const {
  return InWindow(AllDrawn());
}

std::vector<XRectangle> OverlayWindow::InWindow(std::span<const PixelRect> rectangles) const {
  return ToXRectangles(overlay_box::Relative(rectangles, FromX(box_)));
}

// The window takes its new place with nothing showing: its pixels are made
// transparent first, and a move keeps them. Its shape is whole before it
// moves or changes size: a manager that reads the shape only then reads the
// one it keeps for the whole pulse, and a resize, whose new pixmap the server
// fills with the transparent background only where the shape lets it, leaves
// nothing opaque in it. The strokes arrive last, as damage inside the shape.
void OverlayWindow::Cover(const XRectangle& box) {
  const bool resizes = box.width != box_.width || box.height != box_.height;
  XRenderFillRectangle(display_, PictOpSrc, picture_.Get(), &kTransparent, 0, 0, box_.width,
                       box_.height);
  TakeInWholeWindow();
  if (resizes)
    XMoveResizeWindow(display_, window_.Get(), box.x, box.y, box.width, box.height);
  else if (box.x != box_.x || box.y != box_.y)
    XMoveWindow(display_, window_.Get(), box.x, box.y);
  box_ = box;
  if (!back_ || resizes)
    MakeBack();
  PaintBack({{0, 0, box_.width, box_.height}});
  Present(DrawnRectangles());
}

// The shape stays whole from a pulse's first outline until it has ended: a
// compositing manager may take a change of shape in a frame before or after
// the pixels that go with it, or repaint for it only at the next damage.
void OverlayWindow::TakeInWholeWindow() {
  if (whole_window_shown_)
    return;
  SetShape(display_, window_.Get(), ShapeBounding, std::nullopt);
  whole_window_shown_ = true;
}

void OverlayWindow::MakeBack() {
  back_picture_.Reset();
  back_ =
      UniquePixmap(display_, XCreatePixmap(display_, window_.Get(), box_.width, box_.height, 32));
  back_picture_ =
      UniquePicture(display_, XRenderCreatePicture(display_, back_.Get(), format_, 0, nullptr));
}

// The back pixmap holds what the window is to show; within `area` (window
// coordinates) it is drawn afresh from the strokes.
void OverlayWindow::PaintBack(const std::vector<XRectangle>& area) {
  if (area.empty())
    return;
  const UniqueRegion clip(display_,
                          XFixesCreateRegion(display_, const_cast<XRectangle*>(area.data()),
                                             static_cast<int>(area.size())));
  XFixesSetPictureClipRegion(display_, back_picture_.Get(), 0, 0, clip.Get());
  XRenderFillRectangle(display_, PictOpSrc, back_picture_.Get(), &kTransparent, 0, 0, box_.width,
                       box_.height);
  for (const Stroke& stroke : drawn_) {
    const std::vector<XRectangle> local = InWindow(stroke.rectangles);
    XRenderFillRectangles(display_, PictOpOver, back_picture_.Get(), &stroke.color, local.data(),
                          static_cast<int>(local.size()));
  }
  XFixesSetPictureClipRegion(display_, back_picture_.Get(), 0, 0, None);
}

// `area` of the back pixmap onto the window in one request: a compositing
// manager that paints between two of our requests shows the outlines as they
// were or as they are, never the old ones gone and the new not yet there.
void OverlayWindow::Present(const std::vector<XRectangle>& area) {
  if (area.empty())
    return;
  const UniqueRegion clip(display_,
                          XFixesCreateRegion(display_, const_cast<XRectangle*>(area.data()),
                                             static_cast<int>(area.size())));
  XFixesSetPictureClipRegion(display_, picture_.Get(), 0, 0, clip.Get());
  XRenderComposite(display_, PictOpSrc, back_picture_.Get(), None, picture_.Get(), 0, 0, 0, 0, 0, 0,
                   box_.width, box_.height);
  XFixesSetPictureClipRegion(display_, picture_.Get(), 0, 0, None);
}

void OverlayWindow::Erase() {
  if (drawn_.empty())
    return;
  const std::vector<XRectangle> gone = DrawnRectangles();
  drawn_.clear();
  PaintBack(gone);
  Present(gone);
}

void OverlayWindow::EmptyShape() {
  if (!drawn_.empty() || !whole_window_shown_)
    return;
  SetShape(display_, window_.Get(), ShapeBounding, std::vector<XRectangle>{});
  whole_window_shown_ = false;
}

}  // namespace platform
