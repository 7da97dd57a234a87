#include "platform/ui/x11/x_form_window.h"

#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>

#include "platform/core/embedded_resources.h"
#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/core/repaint_notice.h"
#include "platform/ui/x11/screen_metrics.h"
#include "platform/ui/x11/x_pointer.h"
#include "platform/ui/x11/xft_canvas.h"
#include "platform/x11/frame_extents.h"
#include "platform/x11/wm_properties.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"

namespace platform {
namespace {

// Crossing and motion events keep the pointer's position; the message loop's
// idle step then looks at what lies there.
constexpr long kEventMask = ExposureMask | StructureNotifyMask | PropertyChangeMask |
                            ButtonPressMask | ButtonReleaseMask | PointerMotionMask |
                            EnterWindowMask | LeaveWindowMask | FocusChangeMask;

// How long the first Show waits for the window manager to say how wide its
// frame will be.
constexpr auto kFrameExtentsWait = std::chrono::milliseconds(500);

::Window CreateTopLevel(Display* display, const TRect& client) {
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

}  // namespace

XFormWindow::XFormWindow(FormWindowClient& client, const TRect& outer)
    : client_(client),
      display_(XDisplay()),
      window_(display_, CreateTopLevel(display_, outer)),
      fonts_(display_),
      back_buffer_(display_, window_.Get(), fonts_),
      placement_(*this, outer) {
  SetClientIdentity(display_, Handle());
  events_ = HandleWindowEvents(Handle(), [this](XEvent& event) { HandleEvent(event); });
  // Asked now, the window manager answers while the fonts are being set up,
  // and the first Show finds the frame known instead of waiting for it.
  RequestFrameExtents(display_, Handle());
  XFlush(display_);
}

void XFormWindow::SetIconFromResources() {
  const PaletteIcon* icon = FindIconResource("MAINICON");
  if (icon == nullptr)
    return;
  SetWindowIcon(display_, Handle(), icon->width, icon->height, IconPixels(*icon));
}

void XFormWindow::SetTitle(const std::string& title) {
  SetWindowTitle(display_, Handle(), title);
}

// Painted by the server as the window maps, the colour stands in for the
// form until its first paint. From then on the window has no background, so
// that nothing the server clears comes between two of the form's paints.
void XFormWindow::SetUnpaintedColor(std::uint32_t rgb) {
  if (paint_count_ != 0)
    return;
  XSetWindowBackground(display_, Handle(),
                       TrueColorPixel(*DefaultVisual(display_, DefaultScreen(display_)), rgb));
}

void XFormWindow::Show() {
  if (placement_.Shown())
    return;
  if (placement_.FirstShowPending() && !placement_.FrameKnown()) {
    if (const auto extents = AwaitFrameExtents(display_, Handle(), kFrameExtentsWait))
      placement_.FrameAnnounced(*extents);
  }
  placement_.Show();
  XMapWindow(display_, Handle());
  XFlush(display_);
}

void XFormWindow::Hide() {
  if (!placement_.Shown())
    return;
  XWithdrawWindow(display_, Handle(), DefaultScreen(display_));
  XFlush(display_);
  placement_.Hide();
}

void XFormWindow::MoveResize(const TRect& outer) {
  placement_.MoveResize(outer);
  if (placement_.Shown())
    XFlush(display_);
}

void XFormWindow::HandleEvent(XEvent& event) {
  switch (event.type) {
    case Expose:
      back_buffer_.WindowPixelsLost();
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
      placement_.PositionNotice();
      break;
    case MapNotify:
      mapped_ = true;
      placement_.Mapped();
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == Handle())
        OnGone();
      break;
    case UnmapNotify:
      mapped_ = false;
      // The server ends a grab whose window is no longer viewable: the
      // release goes elsewhere.
      TellClient(client_, held_buttons_.ReleasedElsewhere());
      break;
    case FocusOut:
      TellClient(client_, held_buttons_.StillHeld(QueryHeldButtons(display_, Handle())));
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
    case EnterNotify:
    case LeaveNotify:
      OnCrossing(event.xcrossing);
      break;
    case ClientMessage:
      OnClientMessage(event.xclient);
      break;
    default:
      break;
  }
}

// Another client destroyed the window: nothing is left to show, so it counts
// as closed.
void XFormWindow::OnGone() {
  mapped_ = false;
  placement_.Destroyed();
  TellClient(client_, held_buttons_.ReleasedElsewhere());
  client_.CloseRequested();
}

// Any client may send a ConfigureNotify: only the server's own tell the size.
void XFormWindow::OnConfigure(const XConfigureEvent& event) {
  placement_.PositionNotice();
  if (!event.send_event)
    placement_.ServerConfigured(event.width, event.height);
}

void XFormWindow::OnProperty(const XPropertyEvent& event) {
  if (event.atom == XAtom("_NET_FRAME_EXTENTS")) {
    if (event.state == PropertyDelete) {
      placement_.FrameRemoved();
    } else {
      placement_.FrameNotice();
    }
  } else if (event.atom == XAtom("WM_STATE")) {
    placement_.WindowManagerStateNotice();
  } else if (event.atom == XAtom("_NET_WM_STATE")) {
    placement_.StateNotice();
  }
}

std::optional<FrameExtents> XFormWindow::ReadFrameExtents() {
  return platform::ReadFrameExtents(display_, Handle());
}

std::optional<TPoint> XFormWindow::ReadClientOrigin() {
  int x = 0;
  int y = 0;
  ::Window child = None;
  if (!XTranslateCoordinates(display_, Handle(), DefaultRootWindow(display_), 0, 0, &x, &y, &child))
    return std::nullopt;
  return TPoint{x, y};
}

bool XFormWindow::ReadMinimized() {
  return platform::ReadMinimized(display_, Handle());
}

// With north-west gravity the window manager puts the frame's corner where
// the client asks to be.
void XFormWindow::RequestClientGeometry(const TRect& client) {
  SetPlacementHints(display_, Handle(), client.left, client.top, client.Width(), client.Height());
  XMoveResizeWindow(display_, Handle(), client.left, client.top,
                    static_cast<unsigned>(client.Width()), static_cast<unsigned>(client.Height()));
}

void XFormWindow::ClientResized() {
  client_.ClientResized();
}

void XFormWindow::ReportPlacement(TPoint client_origin, const TRect& outer) {
  client_.ClientOriginChanged(client_origin);
  client_.WindowBoundsChanged(outer);
}

void XFormWindow::RefreshSoon() {
  if (!refresh_call_.Pending())
    refresh_call_ = EventLoop::Instance().Defer([this] { placement_.Refresh(); });
}

// A window manager takes its time over an icon (scaling it for the frame,
// the task list): given once the window is up and its first frame has gone
// out, it does that after the map and the paint.
void XFormWindow::MapWaitEnded() {
  if (!std::exchange(icon_sent_, true))
    icon_call_ = EventLoop::Instance().Defer([this] { SetIconFromResources(); });
}

void XFormWindow::OnButtonPress(const XButtonEvent& event) {
  TellClient(client_, held_buttons_.Press(ButtonOf(event.button), HeldInState(event.state)),
             {event.x, event.y});
}

void XFormWindow::OnButtonRelease(const XButtonEvent& event) {
  TellClient(client_, held_buttons_.Release(ButtonOf(event.button), HeldInState(event.state)));
}

void XFormWindow::OnMotion(const XMotionEvent& event) {
  const XMotionEvent latest = LatestMotion(display_, Handle(), event);
  const TPoint at{latest.x, latest.y};
  pointer_.Moved(at);
  TellClient(client_, held_buttons_.StillHeld(HeldInState(latest.state)));
  client_.PointerMoved(at);
}

// A grab taken by another client ends ours: the release will go to it. Once
// a grab ends, the server says which buttons are still down; an ordinary
// crossing's own state does not always show them.
void XFormWindow::OnCrossing(const XCrossingEvent& event) {
  if (event.type == LeaveNotify && event.mode == NotifyGrab) {
    TellClient(client_, held_buttons_.ReleasedElsewhere());
  } else if (event.mode == NotifyUngrab) {
    TellClient(client_, held_buttons_.StillHeld(QueryHeldButtons(display_, Handle())));
  }
  if (event.type == EnterNotify) {
    pointer_.Entered({event.x, event.y});
  } else {
    pointer_.Left();
  }
}

void XFormWindow::OnClientMessage(const XClientMessageEvent& event) {
  if (event.message_type == XAtom("WM_PROTOCOLS") && event.format == 32 &&
      static_cast<Atom>(event.data.l[0]) == XAtom("WM_DELETE_WINDOW")) {
    client_.CloseRequested();
  }
}

std::optional<TPoint> XFormWindow::PointerPosition() {
  if (!mapped_ || placement_.Minimized())
    return std::nullopt;
  if (pointer_.Stale())
    pointer_.Queried(QueryPointer(display_, Handle()));
  return pointer_.On(ClientWidth(), ClientHeight());
}

void XFormWindow::Paint() {
  invalid_ = false;
  if (ClientWidth() <= 0 || ClientHeight() <= 0)
    return;
  back_buffer_.Present(ClientWidth(), ClientHeight(),
                       [this](TCanvas& canvas) { client_.PaintClient(canvas); });
  RepaintNotice::Raise();
  if (mapped_)
    MarkPainted();
  // No flush of its own: the requests go out ahead of whatever the handler
  // sends next (a pulse's outline), all in one write when the loop next looks
  // for events, and the server carries them out in that order.
}

// The first paint is announced on the window, for whoever waits for the
// window to show its content.
void XFormWindow::MarkPainted() {
  if (++paint_count_ != 1)
    return;
  XSetWindowBackgroundPixmap(display_, Handle(), None);
  SetCardinalProperty(display_, Handle(), ProgramAtomName("PAINTED").c_str(), 1);
}

void XFormWindow::Invalidate() {
  if (invalid_ || !mapped_)
    return;
  invalid_ = true;
  XClearArea(display_, Handle(), 0, 0, 0, 0, True);
}

TPoint XFormWindow::TextExtent(const TFont& font, const std::string& text) {
  const XftFontHandle& handle = fonts_.Get(font);
  return {handle.TextWidth(text), handle.LineHeight()};
}

std::string XFormWindow::ServedFontFamily(const TFont& font) {
  return fonts_.Get(font).Family();
}

int XFormWindow::ScreenPixelsPerInch() {
  return platform::ScreenPixelsPerInch(display_);
}

std::unique_ptr<FormWindow> CreateXFormWindow(FormWindowClient& client, const TRect& outer) {
  return std::make_unique<XFormWindow>(client, outer);
}

}  // namespace platform
