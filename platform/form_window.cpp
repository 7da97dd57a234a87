/*
 * Keeps a form's X window in step with the form. HandleEvent takes the window's events from the
 * event loop and passes them on as painting, scroll bar input, new bounds or a close. The program
 * asks for outer bounds while X sizes the client area, so extents_ converts between the two:
 * ApplyDesignedGeometry subtracts the frame, ReportOuterBounds adds it back. The extents come from
 * the window manager and may arrive only after the window is shown. Painting goes through a back
 * buffer of the client's size, and Invalidate asks for it by way of an Expose event.
 */
#include "platform/form_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/event_loop.h"
#include "platform/form.h"
#include "platform/resources.h"
#include "platform/screen_dc_impl.h"
#include "platform/x_connection.h"

namespace platform {
namespace {

// Crossing events, and motion away from a dragged thumb, only wake the message
// loop, whose idle step then looks at where the pointer is.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | PropertyChangeMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask;

// How long the first Show waits for the window manager to say how wide its
// frame will be.
constexpr auto kFrameExtentsWait = std::chrono::milliseconds(500);

::Window CreateTopLevel(Display* display, const TRect& client) {
  // With no background the server does not clear exposed areas before Paint fills them, and
  // north-west gravity keeps the old content at the top left during a resize. Both avoid flicker.
  XSetWindowAttributes attributes{};
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = kEventMask;
  const int screen = DefaultScreen(display);
  return XCreateWindow(display, RootWindow(display, screen), client.left, client.top,
                       static_cast<unsigned>(std::max(1, client.Width())),
                       static_cast<unsigned>(std::max(1, client.Height())), 0,
                       DefaultDepth(display, screen), InputOutput, DefaultVisual(display, screen),
                       CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
}

// One bit for each button: buttons 1 and 3 held give 2 + 8 = 10, and letting go of button 1 leaves
// 8.
unsigned ButtonBit(unsigned button) {
  return 1u << button;
}

// X reports wheel steps as presses of buttons 4 to 7; Xlib names no constants beyond Button5.
bool IsWheel(unsigned button) {
  return button >= Button4 && button <= 7;
}

}  // namespace

FormWindow::FormWindow(TForm& form)
    : form_(form),
      display_(XDisplay()),
      visual_(DefaultVisual(display_, DefaultScreen(display_))),
      colormap_(DefaultColormap(display_, DefaultScreen(display_))),
      depth_(DefaultDepth(display_, DefaultScreen(display_))),
      window_(display_, CreateTopLevel(display_, form.BoundsRect())),
      top_level_(window_.Get()),
      copy_gc_(display_, window_.Get()),
      fonts_(display_),
      designed_(form.BoundsRect()),
      client_width_(std::max(1, designed_.Width())),
      client_height_(std::max(1, designed_.Height())) {
  SetClientIdentity(display_, Handle());
  SetIconFromResources();
  // The handler captures this object, so the destructor has to remove it from the loop.
  EventLoop::Instance().SetWindowHandler(Handle(), [this](XEvent& event) { HandleEvent(event); });
}

FormWindow::~FormWindow() {
  EventLoop::Instance().RemoveWindowHandler(Handle());
  // The canvas was given fonts_, which is declared after it and so would be destroyed first; the
  // canvas therefore goes here.
  canvas_.reset();
}

void FormWindow::SetIconFromResources() {
  const PaletteIcon* icon = FindIconResource("MAINICON");
  if (icon == nullptr)
    return;
  SetWindowIcon(display_, Handle(), icon->width, icon->height, IconPixels(*icon));
}

void FormWindow::SetTitle(const std::string& title) {
  SetWindowTitle(display_, Handle(), title);
}

void FormWindow::Show() {
  if (shown_)
    return;
  shown_ = true;
  // True again after a MoveResize of the hidden window, so the next Show places it anew.
  if (!geometry_applied_) {
    WaitForFrameExtents();
    ApplyDesignedGeometry();
  }
  XMapWindow(display_, Handle());
  XFlush(display_);
}

void FormWindow::Hide() {
  if (!shown_)
    return;
  shown_ = false;
  // Withdrawing, unlike a plain unmap, also tells the window manager to let go of the window, even
  // when it is minimised.
  XWithdrawWindow(display_, Handle(), DefaultScreen(display_));
  XFlush(display_);
}

void FormWindow::WaitForFrameExtents() {
  // Without a window manager nobody would answer, and the whole wait would be lost.
  if (!WindowManagerRunning(display_))
    return;
  RequestFrameExtents(display_, Handle());
  const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsWait;
  while (std::chrono::steady_clock::now() < deadline) {
    // Sends the request out and waits for the server. False keeps incoming events queued for the
    // loop to handle later.
    XSync(display_, False);
    if (const auto extents = ReadFrameExtents(display_, Handle())) {
      extents_ = *extents;
      // Stops OnProperty from applying the geometry a second time when the notice of this same
      // property is dispatched. On a timeout the flag stays false, and OnProperty does the work
      // once the extents arrive.
      geometry_applied_ = true;
      return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
}

void FormWindow::ApplyDesignedGeometry() {
  // A designed size of 308 x 228 with a frame of 4 left, 4 right, 24 top and 4 bottom leaves a
  // client of 300 x 200. A frame larger than the design still leaves 1 pixel.
  client_width_ = std::max(1, designed_.Width() - extents_.left - extents_.right);
  client_height_ = std::max(1, designed_.Height() - extents_.top - extents_.bottom);
  // With north-west gravity the window manager puts the frame's corner where
  // the client asks to be.
  SetPlacementHints(display_, Handle(), designed_.left, designed_.top, client_width_,
                    client_height_);
  XMoveResizeWindow(display_, Handle(), designed_.left, designed_.top,
                    static_cast<unsigned>(client_width_), static_cast<unsigned>(client_height_));
  form_.ClientResized();
}

void FormWindow::MoveResize(const TRect& outer) {
  designed_ = outer;
  // While hidden, the client position is worked out from the known extents: outer left 100 with a
  // 4 pixel border gives 104. Clearing geometry_applied_ makes the next Show ask for the extents
  // again.
  if (!shown_) {
    client_x_ = outer.left + extents_.left;
    client_y_ = outer.top + extents_.top;
    geometry_applied_ = false;
    ApplyDesignedGeometry();
    return;
  }
  ApplyDesignedGeometry();
  XFlush(display_);
}

void FormWindow::HandleEvent(XEvent& event) {
  switch (event.type) {
    case Expose:
      // Exposes come in runs, with count telling how many follow. Paint redraws the whole client,
      // so once at the end of the run is enough.
      if (event.xexpose.count == 0)
        Paint();
      break;
    case ConfigureNotify:
      OnConfigure(event.xconfigure);
      break;
    case PropertyNotify:
      OnProperty(event.xproperty);
      break;
    case ReparentNotify:
      // A window manager puts the window inside its frame, which changes the ancestor that
      // ControlAtPointer compares with.
      top_level_ = TopLevelAncestor(display_, Handle());
      RefreshPosition();
      ReportOuterBounds();
      break;
    case MapNotify:
      mapped_ = true;
      top_level_ = TopLevelAncestor(display_, Handle());
      break;
    case UnmapNotify:
      mapped_ = false;
      break;
    case ButtonPress:
      OnButtonPress(event.xbutton);
      break;
    case ButtonRelease:
      OnButtonRelease(event.xbutton);
      break;
    case MotionNotify:
      OnMotion(event.xmotion);
      break;
    case ClientMessage:
      OnClientMessage(event.xclient);
      break;
    default:
      break;
  }
}

void FormWindow::OnConfigure(const XConfigureEvent& event) {
  // Compared before the fields are overwritten. ApplyDesignedGeometry has already stored the size
  // it asked for and told the form, so an event that merely confirms it counts as no resize.
  const bool resized = event.width != client_width_ || event.height != client_height_;
  client_width_ = event.width;
  client_height_ = event.height;
  // The event's own x and y are relative to the parent, which may be the frame, so the position on
  // the root is asked for instead.
  RefreshPosition();
  ReportOuterBounds();
  if (resized)
    form_.ClientResized();
}

void FormWindow::OnProperty(const XPropertyEvent& event) {
  if (event.atom == XAtom("_NET_FRAME_EXTENTS")) {
    extents_ = ReadFrameExtents(display_, Handle()).value_or(FrameExtents{});
    // Show gave up waiting and mapped the window with the extents it had; now that the frame is
    // known, the client is sized to match.
    if (!geometry_applied_ && shown_) {
      geometry_applied_ = true;
      ApplyDesignedGeometry();
    }
    ReportOuterBounds();
  } else if (event.atom == XAtom("WM_STATE") || event.atom == XAtom("_NET_WM_STATE")) {
    // Read first, because both calls below do nothing while minimised; on a restore they pick up
    // the current position.
    minimized_ = ReadMinimized(display_, Handle());
    RefreshPosition();
    ReportOuterBounds();
  }
}

// Minimised, the window keeps reporting where it will be restored to.
void FormWindow::RefreshPosition() {
  if (minimized_)
    return;
  int x = 0;
  int y = 0;
  ::Window child = None;
  if (XTranslateCoordinates(display_, Handle(), DefaultRootWindow(display_), 0, 0, &x, &y,
                            &child)) {
    client_x_ = x;
    client_y_ = y;
  }
}

void FormWindow::ReportOuterBounds() {
  if (minimized_)
    return;
  // The reverse of ApplyDesignedGeometry: a 300 x 200 client at (104, 124) with a frame of 4, 4,
  // 24 and 4 is stored as 308 x 228 at (100, 100).
  form_.StoreBounds(client_x_ - extents_.left, client_y_ - extents_.top,
                    client_width_ + extents_.left + extents_.right,
                    client_height_ + extents_.top + extents_.bottom);
}

void FormWindow::OnButtonPress(const XButtonEvent& event) {
  const TPoint point{event.x, event.y};
  TControlScrollBar& horizontal = form_.HorzScrollBar();
  TControlScrollBar& vertical = form_.VertScrollBar();
  // The vertical wheel scrolls the form sideways when no vertical bar is visible.
  TControlScrollBar& wheeled = vertical.IsScrollBarVisible() ? vertical : horizontal;
  switch (event.button) {
    case Button4:
      // One wheel step is three increments: from position 40 with increment 8 it asks for 16.
      // These cases return early, so a wheel step does not count as a held button and Captured()
      // is unaffected.
      wheeled.SetPosition(wheeled.Position() - 3 * wheeled.Increment());
      return;
    case Button5:
      wheeled.SetPosition(wheeled.Position() + 3 * wheeled.Increment());
      return;
    case 6:
      horizontal.SetPosition(horizontal.Position() - 3 * horizontal.Increment());
      return;
    case 7:
      horizontal.SetPosition(horizontal.Position() + 3 * horizontal.Increment());
      return;
    default:
      break;
  }
  held_buttons_ |= ButtonBit(event.button);
  // The vertical bar is offered the press only when the horizontal one has not taken it.
  if (event.button == Button1 && !horizontal.MouseDown(point))
    vertical.MouseDown(point);
}

void FormWindow::OnButtonRelease(const XButtonEvent& event) {
  if (IsWheel(event.button))
    return;
  held_buttons_ &= ~ButtonBit(event.button);
  if (event.button == Button1) {
    form_.HorzScrollBar().MouseUp();
    form_.VertScrollBar().MouseUp();
  }
}

void FormWindow::OnMotion(const XMotionEvent& event) {
  TControlScrollBar& horizontal = form_.HorzScrollBar();
  TControlScrollBar& vertical = form_.VertScrollBar();
  if (!horizontal.Tracking() && !vertical.Tracking())
    return;
  XEvent later;
  XMotionEvent latest = event;
  // Takes the motion events already queued and keeps only the newest, so a dragged thumb does not
  // lag behind the pointer when painting is slow.
  while (XCheckTypedWindowEvent(display_, Handle(), MotionNotify, &later))
    latest = later.xmotion;
  horizontal.MouseMove({latest.x, latest.y});
  vertical.MouseMove({latest.x, latest.y});
}

void FormWindow::OnClientMessage(const XClientMessageEvent& event) {
  if (event.message_type == XAtom("WM_PROTOCOLS") && event.format == 32 &&
      static_cast<Atom>(event.data.l[0]) == XAtom("WM_DELETE_WINDOW")) {
    form_.Close();
  }
}

TControl* FormWindow::ControlAtPointer() {
  if (!mapped_ || minimized_)
    return nullptr;
  ::Window root = None;
  ::Window child = None;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned mask = 0;
  // Asked of the root, the query gives the top-level window under the pointer. If that is not ours
  // or our frame, another window covers the spot and no control counts as pointed at.
  if (!XQueryPointer(display_, DefaultRootWindow(display_), &root, &child, &root_x, &root_y, &x, &y,
                     &mask) ||
      child != top_level_) {
    return nullptr;
  }
  if (!XQueryPointer(display_, Handle(), &root, &child, &root_x, &root_y, &x, &y, &mask)) {
    return nullptr;
  }
  // The pointer may be on the frame, which belongs to the same top-level window but lies outside
  // the client area.
  if (x < 0 || y < 0 || x >= client_width_ || y >= client_height_)
    return nullptr;
  return form_.ControlAt({x, y});
}

void FormWindow::EnsureBackBuffer() {
  if (back_buffer_ && buffer_width_ == client_width_ && buffer_height_ == client_height_)
    return;
  // The canvas draws on the old pixmap, so it goes before that pixmap is replaced.
  canvas_.reset();
  back_buffer_ =
      UniquePixmap(display_, XCreatePixmap(display_, Handle(), static_cast<unsigned>(client_width_),
                                           static_cast<unsigned>(client_height_),
                                           static_cast<unsigned>(depth_)));
  buffer_width_ = client_width_;
  buffer_height_ = client_height_;
  canvas_ = std::make_unique<TCanvas>(display_, back_buffer_.Get(), visual_, colormap_, fonts_);
}

void FormWindow::Paint() {
  // Cleared before drawing, so an Invalidate made while the form paints asks for another paint.
  invalid_ = false;
  if (client_width_ <= 0 || client_height_ <= 0)
    return;
  EnsureBackBuffer();
  form_.Paint(*canvas_);
  XCopyArea(display_, back_buffer_.Get(), Handle(), copy_gc_.Get(), 0, 0,
            static_cast<unsigned>(client_width_), static_cast<unsigned>(client_height_), 0, 0);
  // Comes after the copy, when the window's new content has been requested; outlines on the
  // overlay last only until this repaint.
  ScreenOverlayWindowRepainted();
  if (mapped_)
    MarkPainted();
  XFlush(display_);
}

// The first paint is announced on the window, for whoever waits for the
// window to show its content.
void FormWindow::MarkPainted() {
  if (++paint_count_ != 1)
    return;
  // Xlib reads format 32 property data as an array of long, whatever the size of long, so the
  // value must not be a 32-bit integer.
  const long painted = 1;
  XChangeProperty(display_, Handle(), XAtom("_HOVERPULSE_PAINTED"), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&painted), 1);
}

void FormWindow::Invalidate() {
  // One request is enough until Paint clears the flag. An unmapped window needs none, as mapping
  // it brings an Expose.
  if (invalid_ || !mapped_)
    return;
  invalid_ = true;
  // Zero width and height reach to the window's far edges, and True asks for the Expose. As the
  // window has no background, its pixels stay as they are until Paint.
  XClearArea(display_, Handle(), 0, 0, 0, 0, True);
}

}  // namespace platform
