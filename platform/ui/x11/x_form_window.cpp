#include "platform/ui/x11/x_form_window.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <utility>

#include "platform/core/embedded_resources.h"
#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/core/repaint_notice.h"
#include "platform/ui/x11/screen_metrics.h"
#include "platform/ui/x11/xft_canvas.h"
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

const char* VisualClassName(int visual_class) {
  switch (visual_class) {
    case StaticGray:
      return "StaticGray";
    case GrayScale:
      return "GrayScale";
    case StaticColor:
      return "StaticColor";
    case PseudoColor:
      return "PseudoColor";
    default:
      return "of an unknown kind";
  }
}

// The window's colours are pixel values worked out from red, green and blue,
// and the pulse is blended over the screen: on a screen whose pixels index a
// colormap neither can be shown, so the program says so and ends before any
// window shows.
void RequireTrueColourScreen(Display* display) {
  const int screen = DefaultScreen(display);
  const int visual_class = DefaultVisual(display, screen)->c_class;
  if (visual_class == TrueColor || visual_class == DirectColor)
    return;
  std::fprintf(stderr,
               "hoverpulse: the screen is %d-bit %s; hoverpulse needs a TrueColor or "
               "DirectColor screen\n",
               DefaultDepth(display, screen), VisualClassName(visual_class));
  std::exit(1);
}

::Window CreateTopLevel(Display* display, const TRect& client) {
  RequireTrueColourScreen(display);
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

// Only the buttons an event's state can show take the capture, so that a
// capture never outlives its button.
bool Captures(unsigned button) {
  return button >= Button1 && button <= Button3;
}

unsigned ButtonBit(unsigned button) {
  return Captures(button) ? 1u << button : 0;
}

// The held buttons an event's modifier state shows.
unsigned HeldInState(unsigned state) {
  return ((state & Button1Mask) != 0 ? ButtonBit(Button1) : 0) |
         ((state & Button2Mask) != 0 ? ButtonBit(Button2) : 0) |
         ((state & Button3Mask) != 0 ? ButtonBit(Button3) : 0);
}

PointerButton ButtonOf(unsigned button) {
  switch (button) {
    case Button1:
      return PointerButton::kLeft;
    case Button2:
      return PointerButton::kMiddle;
    case Button3:
      return PointerButton::kRight;
    case Button4:
      return PointerButton::kWheelUp;
    case Button5:
      return PointerButton::kWheelDown;
    case 6:
      return PointerButton::kWheelLeft;
    case 7:
      return PointerButton::kWheelRight;
    default:
      return PointerButton::kOther;
  }
}

bool IsWheel(PointerButton button) {
  return button == PointerButton::kWheelUp || button == PointerButton::kWheelDown ||
         button == PointerButton::kWheelLeft || button == PointerButton::kWheelRight;
}

}  // namespace

XFormWindow::XFormWindow(FormWindowClient& client, const TRect& outer)
    : client_(client),
      display_(XDisplay()),
      window_(display_, CreateTopLevel(display_, outer)),
      fonts_(display_),
      back_buffer_(display_, window_.Get(), fonts_),
      designed_(outer),
      client_width_(std::max(1, designed_.Width())),
      client_height_(std::max(1, designed_.Height())) {
  SetClientIdentity(display_, Handle());
  platform::SetWindowHandler(Handle(), [this](XEvent& event) { HandleEvent(event); });
  // Asked now, the window manager answers while the fonts are being set up,
  // and the first Show finds the frame known instead of waiting for it.
  RequestFrameExtents(display_, Handle());
  XFlush(display_);
}

XFormWindow::~XFormWindow() {
  platform::RemoveWindowHandler(Handle());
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
  if (shown_)
    return;
  if (!geometry_applied_) {
    WaitForFrameExtents();
    geometry_applied_ = extents_answered_;
    ApplyDesignedGeometry();
  }
  shown_ = true;
  XMapWindow(display_, Handle());
  XFlush(display_);
  awaiting_map_ = true;
}

void XFormWindow::Hide() {
  if (!shown_)
    return;
  shown_ = false;
  XWithdrawWindow(display_, Handle(), DefaultScreen(display_));
  XFlush(display_);
  EndMapWait();
}

// Without a window manager the request sent at creation went unanswered and
// nothing is waited for; one that started since is asked again.
void XFormWindow::WaitForFrameExtents() {
  if (extents_answered_ || TakeValidFrameExtents())
    return;
  if (!WindowManagerRunning(display_))
    return;
  RequestFrameExtents(display_, Handle());
  XFlush(display_);
  const auto deadline = std::chrono::steady_clock::now() + kFrameExtentsWait;
  while (!TakeValidFrameExtents()) {
    if (!WaitForEvents(deadline))
      return;
  }
}

// Takes the notices of _NET_FRAME_EXTENTS already queued, until one brings a
// value that can be a frame.
bool XFormWindow::TakeValidFrameExtents() {
  while (TakeFrameExtentsNotice()) {
    if (const auto extents = ReadFrameExtents(display_, Handle())) {
      extents_ = *extents;
      extents_answered_ = true;
      return true;
    }
  }
  return false;
}

// Takes the change of _NET_FRAME_EXTENTS on this window out of the queue,
// leaving every other event where it was.
bool XFormWindow::TakeFrameExtentsNotice() {
  struct Wanted {
    ::Window window;
    Atom atom;
  } wanted{Handle(), XAtom("_NET_FRAME_EXTENTS")};
  const auto matches = [](Display*, XEvent* event, XPointer arg) -> Bool {
    const auto* w = reinterpret_cast<const Wanted*>(arg);
    return event->type == PropertyNotify && event->xproperty.window == w->window &&
           event->xproperty.atom == w->atom;
  };
  XEvent event;
  return XCheckIfEvent(display_, &event, matches, reinterpret_cast<XPointer>(&wanted)) == True;
}

// Waits until the server has sent something more, or `deadline` passes;
// returns false at the deadline.
bool XFormWindow::WaitForEvents(std::chrono::steady_clock::time_point deadline) {
  while (true) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      return false;
    pollfd connection{ConnectionNumber(display_), POLLIN, 0};
    const int ready = poll(&connection, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno == EINTR)
      continue;
    if (ready <= 0 || (connection.revents & (POLLERR | POLLHUP | POLLNVAL)) != 0)
      return false;
    XEventsQueued(display_, QueuedAfterReading);
    return true;
  }
}

void XFormWindow::ApplyDesignedGeometry() {
  client_width_ = std::max(1, designed_.Width() - extents_.left - extents_.right);
  client_height_ = std::max(1, designed_.Height() - extents_.top - extents_.bottom);
  // With north-west gravity the window manager puts the frame's corner where
  // the client asks to be.
  SetPlacementHints(display_, Handle(), designed_.left, designed_.top, client_width_,
                    client_height_);
  XMoveResizeWindow(display_, Handle(), designed_.left, designed_.top,
                    static_cast<unsigned>(client_width_), static_cast<unsigned>(client_height_));
  client_.ClientResized();
}

void XFormWindow::MoveResize(const TRect& outer) {
  designed_ = outer;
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
      PlacementChanged(kPosition);
      break;
    case MapNotify:
      mapped_ = true;
      EndMapWait();
      break;
    case DestroyNotify:
      // Another client destroyed the window: nothing is left to show, so it
      // counts as closed.
      if (event.xdestroywindow.window == Handle()) {
        mapped_ = false;
        destroyed_ = true;
        KeepHeldButtons(0);
        client_.CloseRequested();
      }
      break;
    case UnmapNotify:
      mapped_ = false;
      // The server ends a grab whose window is no longer viewable: the
      // release goes elsewhere.
      KeepHeldButtons(0);
      break;
    case FocusOut:
      KeepHeldButtons(QueryButtonState());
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

// Any client may send a ConfigureNotify: only the server's own tell the size.
void XFormWindow::OnConfigure(const XConfigureEvent& event) {
  PlacementChanged(kPosition);
  if (event.send_event)
    return;
  const bool resized = event.width != client_width_ || event.height != client_height_;
  client_width_ = event.width;
  client_height_ = event.height;
  if (resized) {
    ReportOuterBounds();
    client_.ClientResized();
  }
}

void XFormWindow::OnProperty(const XPropertyEvent& event) {
  if (event.atom == XAtom("_NET_FRAME_EXTENTS")) {
    // Gone, the frame is gone with it.
    if (event.state == PropertyDelete) {
      extents_ = FrameExtents{};
      extents_answered_ = false;
      PlacementChanged(kPosition);
    } else {
      PlacementChanged(kExtents);
    }
  } else if (event.atom == XAtom("WM_STATE") || event.atom == XAtom("_NET_WM_STATE")) {
    // A window manager that keeps the window iconic from the start sets
    // WM_STATE and never maps it.
    if (event.atom == XAtom("WM_STATE"))
      EndMapWait();
    PlacementChanged(kState);
  }
}

// A window manager sends its notices of a change in bursts (a reparent, a
// configure or two, the frame, the state); the server is asked once per
// burst, after the events already waiting and before any timer, instead of
// once per notice.
void XFormWindow::PlacementChanged(unsigned what) {
  stale_ |= what;
  if ((what & kPosition) != 0)
    pointer_seen_since_move_ = false;
  if (!awaiting_map_)
    ScheduleRefresh();
}

// From the map request on, the window manager's notices come in one burst
// that ends with the map and, with it, the first exposure: the placement is
// read once after that, so the first frame waits on none of its replies.
void XFormWindow::EndMapWait() {
  if (!std::exchange(awaiting_map_, false))
    return;
  // A window manager takes its time over an icon (scaling it for the frame,
  // the task list): given once the window is up and its first frame has
  // gone out, it does that after the map and the paint.
  if (!std::exchange(icon_sent_, true)) {
    icon_call_ = EventLoop::Instance().Defer([this] { SetIconFromResources(); });
  }
  if (stale_ != 0)
    ScheduleRefresh();
}

void XFormWindow::ScheduleRefresh() {
  if (!refresh_call_.Pending())
    refresh_call_ = EventLoop::Instance().Defer([this] { RefreshPlacement(); });
}

// In the order the notices would have been read one by one: the position is
// read and told before a new state, so that a move just before a minimise is
// kept as the restored position.
void XFormWindow::RefreshPlacement() {
  const unsigned stale = std::exchange(stale_, 0u);
  if (destroyed_)
    return;
  if ((stale & kExtents) != 0)
    RefreshFrameExtents();
  if ((stale & kPosition) != 0)
    RefreshPosition();
  ReportOuterBounds();
  if ((stale & kState) != 0) {
    minimized_ = ReadMinimized(display_, Handle());
    RefreshPosition();
    ReportOuterBounds();
  }
}

// A value that cannot be a frame is ignored.
void XFormWindow::RefreshFrameExtents() {
  if (const auto extents = ReadFrameExtents(display_, Handle())) {
    extents_ = *extents;
    extents_answered_ = true;
  }
  if (!geometry_applied_ && shown_) {
    geometry_applied_ = true;
    ApplyDesignedGeometry();
  }
}

// Minimised, the window keeps reporting where it will be restored to.
void XFormWindow::RefreshPosition() {
  if (minimized_)
    return;
  int x = 0;
  int y = 0;
  ::Window child = None;
  if (XTranslateCoordinates(display_, Handle(), DefaultRootWindow(display_), 0, 0, &x, &y,
                            &child)) {
    const bool moved = x != client_x_ || y != client_y_;
    pointer_stale_ = pointer_stale_ || (moved && !pointer_seen_since_move_);
    client_x_ = x;
    client_y_ = y;
  }
}

void XFormWindow::ReportOuterBounds() {
  if (minimized_)
    return;
  client_.ClientOriginChanged({client_x_, client_y_});
  client_.WindowBoundsChanged(TRect::FromSize(client_x_ - extents_.left, client_y_ - extents_.top,
                                              client_width_ + extents_.left + extents_.right,
                                              client_height_ + extents_.top + extents_.bottom));
}

void XFormWindow::OnButtonPress(const XButtonEvent& event) {
  KeepHeldButtons(event.state);
  if (Captures(event.button)) {
    const bool began = held_buttons_ == 0;
    held_buttons_ |= ButtonBit(event.button);
    if (began)
      client_.CaptureBegan({event.x, event.y});
  }
  client_.PointerPressed(ButtonOf(event.button), {event.x, event.y});
}

void XFormWindow::OnButtonRelease(const XButtonEvent& event) {
  KeepHeldButtons(event.state);
  const PointerButton button = ButtonOf(event.button);
  if (IsWheel(button))
    return;
  if (!Captures(event.button)) {
    client_.PointerReleased(button);
    return;
  }
  if ((held_buttons_ & ButtonBit(event.button)) != 0)
    KeepHeldButtons(event.state, ButtonBit(event.button));
}

// Drops the held buttons that `state` no longer shows down (and any in
// `also_released`), as if their releases had come.
void XFormWindow::KeepHeldButtons(unsigned state, unsigned also_released) {
  const unsigned dropped = held_buttons_ & (~HeldInState(state) | also_released);
  if (dropped == 0)
    return;
  held_buttons_ &= ~dropped;
  for (unsigned button = Button1; button <= Button3; ++button) {
    if ((dropped & ButtonBit(button)) != 0)
      client_.PointerReleased(ButtonOf(button));
  }
  if (held_buttons_ == 0)
    client_.CaptureEnded();
}

unsigned XFormWindow::QueryButtonState() {
  ::Window root = None;
  ::Window child = None;
  int root_x = 0, root_y = 0, x = 0, y = 0;
  unsigned mask = 0;
  // On another screen the call says so but still fills in the state.
  XQueryPointer(display_, Handle(), &root, &child, &root_x, &root_y, &x, &y, &mask);
  return mask;
}

// Motion piles up while a tick runs; only the latest position matters. Only
// the run of motion that follows at once is skipped: motion queued after a
// press or a crossing belongs after it.
void XFormWindow::OnMotion(const XMotionEvent& event) {
  XMotionEvent latest = event;
  XEvent later;
  while (XEventsQueued(display_, QueuedAlready) > 0) {
    XPeekEvent(display_, &later);
    if (later.type != MotionNotify || later.xmotion.window != Handle())
      break;
    XNextEvent(display_, &later);
    latest = later.xmotion;
  }
  pointer_ = TPoint{latest.x, latest.y};
  pointer_stale_ = false;
  pointer_seen_since_move_ = true;
  KeepHeldButtons(latest.state);
  client_.PointerMoved(*pointer_);
}

// A grab taken by another client ends ours: the release will go to it. Once
// a grab ends, the server says which buttons are still down; an ordinary
// crossing's own state does not always show them.
void XFormWindow::OnCrossing(const XCrossingEvent& event) {
  if (event.type == LeaveNotify && event.mode == NotifyGrab) {
    KeepHeldButtons(0);
  } else if (event.mode == NotifyUngrab) {
    KeepHeldButtons(QueryButtonState());
  }
  if (event.type == EnterNotify) {
    pointer_ = TPoint{event.x, event.y};
  } else {
    pointer_.reset();
  }
  pointer_stale_ = false;
  pointer_seen_since_move_ = true;
}

void XFormWindow::OnClientMessage(const XClientMessageEvent& event) {
  if (event.message_type == XAtom("WM_PROTOCOLS") && event.format == 32 &&
      static_cast<Atom>(event.data.l[0]) == XAtom("WM_DELETE_WINDOW")) {
    client_.CloseRequested();
  }
}

std::optional<TPoint> XFormWindow::PointerPosition() {
  if (!mapped_ || minimized_)
    return std::nullopt;
  if (pointer_ && pointer_stale_) {
    pointer_stale_ = false;
    ::Window root = None;
    ::Window child = None;
    int root_x = 0, root_y = 0, x = 0, y = 0;
    unsigned mask = 0;
    if (XQueryPointer(display_, Handle(), &root, &child, &root_x, &root_y, &x, &y, &mask)) {
      pointer_ = TPoint{x, y};
    } else {
      pointer_.reset();
    }
  }
  if (!pointer_ || pointer_->x < 0 || pointer_->y < 0 || pointer_->x >= client_width_ ||
      pointer_->y >= client_height_)
    return std::nullopt;
  return pointer_;
}

void XFormWindow::Paint() {
  invalid_ = false;
  if (client_width_ <= 0 || client_height_ <= 0)
    return;
  back_buffer_.Present(client_width_, client_height_,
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
  const long painted = 1;
  XChangeProperty(display_, Handle(), XAtom(ProgramAtomName("PAINTED").c_str()), XA_CARDINAL, 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(&painted), 1);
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

std::unique_ptr<FormWindow> CreateFormWindow(FormWindowClient& client, const TRect& outer) {
  return std::make_unique<XFormWindow>(client, outer);
}

}  // namespace platform
