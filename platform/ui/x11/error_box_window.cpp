/*
 * Shows a message in a top-level window of its own and blocks in a nested event loop until it is
 * dismissed. ShowXErrorBox first makes sure a font opens, falling back to stderr, then builds the
 * box and runs it. The constructor computes the layout and bounds before creating the window, its
 * back buffer and its button. Key presses, close requests, button clicks and the window's
 * destruction all end in dismissed_, which the loop's condition reads.
 */
#include "platform/ui/x11/error_box_window.h"

#include <X11/Xlib.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <stdexcept>
#include <vector>

#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/core/subscription.h"
#include "platform/ui/error_box.h"
#include "platform/ui/error_box_layout.h"
#include "platform/ui/x11/back_buffer.h"
#include "platform/ui/x11/push_button_window.h"
#include "platform/ui/x11/xft_font.h"
#include "platform/x11/unique_x_resource.h"
#include "platform/x11/wm_properties.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"

namespace platform {
namespace {

// The lambda refers to the font instead of copying it, so the metrics must not outlive the handle.
TextMetrics MetricsOf(const XftFontHandle& font) {
  return {[&font](const std::string& text) { return font.TextWidth(text); }, font.Ascent(),
          font.Descent()};
}

TRect ScreenArea(Display* display) {
  const int screen = DefaultScreen(display);
  return {0, 0, DisplayWidth(display, screen), DisplayHeight(display, screen)};
}

// Where `owner` shows on the screen, while it does.
std::optional<TRect> ViewableArea(Display* display, ::Window owner) {
  XWindowAttributes attributes{};
  int x = 0;
  int y = 0;
  ::Window child = None;
  // The tests run in order, so no request is made for a None owner. The position comes from
  // translating the owner's corner to the root, since its attributes give x and y relative to its
  // parent, which may be a window manager's frame.
  if (owner == None || XGetWindowAttributes(display, owner, &attributes) == 0 ||
      attributes.map_state != IsViewable ||
      XTranslateCoordinates(display, owner, DefaultRootWindow(display), 0, 0, &x, &y, &child) == 0)
    return std::nullopt;
  return TRect::FromSize(x, y, attributes.width, attributes.height);
}

TRect BoxBounds(Display* display, const ErrorBoxLayout& layout, ::Window owner) {
  const TPoint corner =
      PlaceErrorBox(layout.width, layout.height, ScreenArea(display), ViewableArea(display, owner));
  return TRect::FromSize(corner.x, corner.y, layout.width, layout.height);
}

::Window CreateBoxWindow(Display* display, const TRect& bounds) {
  XSetWindowAttributes attributes{};
  attributes.bit_gravity = NorthWestGravity;
  // StructureNotifyMask brings the DestroyNotify by which the box learns that its window has gone.
  attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
  return XCreateWindow(display, DefaultRootWindow(display), bounds.left, bounds.top,
                       static_cast<unsigned>(bounds.Width()),
                       static_cast<unsigned>(bounds.Height()), 0, CopyFromParent, InputOutput,
                       CopyFromParent, CWBitGravity | CWEventMask, &attributes);
}

bool IsCloseRequest(const XEvent& event) {
  return event.type == ClientMessage && event.xclient.message_type == XAtom("WM_PROTOCOLS") &&
         static_cast<Atom>(event.xclient.data.l[0]) == XAtom("WM_DELETE_WINDOW");
}

// Input meant for the program's other windows while the box is up.
bool IsModalInput(const XEvent& event) {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      return true;
    default:
      // A close request counts as input too, so a form behind the box cannot be closed while the
      // box is up.
      return IsCloseRequest(event);
  }
}

bool IsDismissKey(XKeyEvent& event) {
  // Index 0 gives the key's unshifted symbol, so holding Shift does not change the answer.
  return DismissesErrorBox(static_cast<std::uint32_t>(XLookupKeysym(&event, 0)));
}

class ErrorBox {
 public:
  ErrorBox(FontCache& fonts, const TFont& font, const std::string& caption,
           const std::string& message, ::Window owner);
  ~ErrorBox();
  ErrorBox(const ErrorBox&) = delete;
  ErrorBox& operator=(const ErrorBox&) = delete;

  void RunModal();

 private:
  void Describe(const std::string& caption, const std::string& message, ::Window owner);
  void HandleEvent(XEvent& event);
  void OnExpose();
  void Paint();
  void RestoreFocus();

  // Initialisation follows this order, and the constructor relies on it: font_ and layout_ before
  // bounds_, bounds_ before window_, window_ before buffer_ and button_. Destruction runs the
  // other way, so the button goes before its parent window.
  Display* display_;
  TFont font_;
  ErrorBoxLayout layout_;
  std::vector<ColorRun> icon_;
  TRect bounds_;
  UniqueWindow window_;
  Subscription events_;
  BackBuffer buffer_;
  PushButtonWindow button_;
  bool focused_once_ = false;
  ::Window previous_focus_ = None;
  bool dismissed_ = false;
  bool destroyed_ = false;
  // The filter that was active before this box, consulted while the box runs and put back when it
  // ends.
  XEventSource::Filter outer_filter_;
};

ErrorBox::ErrorBox(FontCache& fonts, const TFont& font, const std::string& caption,
                   const std::string& message, ::Window owner)
    : display_(XDisplay()),
      font_(font),
      layout_(LayOutErrorBox(message, MetricsOf(fonts.Get(font)))),
      icon_(ErrorIconRuns({layout_.icon.left, layout_.icon.top})),
      bounds_(BoxBounds(display_, layout_, owner)),
      window_(display_, CreateBoxWindow(display_, bounds_)),
      buffer_(display_, window_.Get(), fonts),
      button_(
          display_, window_.Get(), layout_.button, kErrorBoxButtonLabel, [this] { Paint(); },
          [this] { dismissed_ = true; }) {
  events_ = HandleWindowEvents(window_.Get(), [this](XEvent& event) { HandleEvent(event); });
  Describe(caption, message, owner);
}

ErrorBox::~ErrorBox() {
  // Events stop first, so none reaches a box that is being taken apart. If the window was
  // destroyed from outside, its child went with it, and both ids are given up instead of being
  // destroyed a second time.
  events_.Cancel();
  if (destroyed_) {
    button_.Forget();
    window_.Release();
  }
}

// Runs from the constructor, before the window is mapped, so the window manager finds these
// properties when it first handles the box.
void ErrorBox::Describe(const std::string& caption, const std::string& message, ::Window owner) {
  const ::Window window = window_.Get();
  SetWindowTitle(display_, window, caption);
  SetUtf8Property(display_, window, kErrorBoxMessageProperty, message);
  SetClientIdentity(display_, window);
  SetFixedPlacementHints(display_, window, bounds_.left, bounds_.top, bounds_.Width(),
                         bounds_.Height());
  SetTransientFor(display_, window, owner != None ? owner : DefaultRootWindow(display_));
  SetWindowType(display_, window, "_NET_WM_WINDOW_TYPE_DIALOG");
  if (owner != None)
    SetInitialWindowState(display_, window, "_NET_WM_STATE_MODAL");
  SetMoveAndCloseOnly(display_, window);
}

void ErrorBox::RunModal() {
  // The box's own events pass even an outer box's filter: it is on top now.
  outer_filter_ = platform::SetEventFilter([this](const XEvent& event) {
    if (event.xany.window == window_.Get() || event.xany.window == button_.Id())
      return false;
    // True withholds the event. A key press on an outer box is stopped here, while an exposure of
    // a form is no modal input and passes unless the outer filter objects.
    return IsModalInput(event) || (outer_filter_ && outer_filter_(event));
  });
  int revert_to = 0;
  // Read before mapping, since the window manager may move the focus once the box appears.
  XGetInputFocus(display_, &previous_focus_, &revert_to);
  // Painted before it shows, and kept as the window's background, so the
  // server fills any part that comes into view with the box, not a blank.
  Paint();
  XSetWindowBackgroundPixmap(display_, window_.Get(), buffer_.Picture());
  XMapRaised(display_, window_.Get());
  XFlush(display_);
  EventLoop::Instance().RunModal([this] { return dismissed_; });
  // The filter captures this box, so it has to be replaced before the box is destroyed.
  platform::SetEventFilter(std::move(outer_filter_));
  RestoreFocus();
}

// Back to the window that had it (the main window, or an outer box), as the
// window manager might pick another. One that has gone meanwhile refuses it,
// and the error is ignored.
void ErrorBox::RestoreFocus() {
  const ::Window root = DefaultRootWindow(display_);
  if (previous_focus_ == None || previous_focus_ == PointerRoot || previous_focus_ == root)
    return;
  ::Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display_, &focus, &revert_to);
  // Focus is handed back if the box still has it or it rests on no particular window. If the user
  // has meanwhile moved to another window, it stays there.
  if (focus == window_.Get() || focus == None || focus == PointerRoot || focus == root)
    XSetInputFocus(display_, previous_focus_, RevertToParent, CurrentTime);
}

void ErrorBox::HandleEvent(XEvent& event) {
  switch (event.type) {
    case Expose:
      // The count says how many exposures are still to follow, so a run of 2, 1, 0 paints once.
      if (event.xexpose.count == 0)
        OnExpose();
      break;
    case KeyPress:
      // Once set, dismissed_ stays set, so a later key that does not dismiss cannot undo it.
      dismissed_ = dismissed_ || IsDismissKey(event.xkey);
      break;
    case ClientMessage:
      dismissed_ = dismissed_ || IsCloseRequest(event);
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_.Get())
        destroyed_ = dismissed_ = true;
      break;
    default:
      break;
  }
}

void ErrorBox::OnExpose() {
  Paint();
  // Later exposures just repaint, so the box does not pull back a focus the user has moved.
  if (focused_once_)
    return;
  // Viewable now; before this the server would refuse the focus.
  focused_once_ = true;
  XSetInputFocus(display_, window_.Get(), RevertToParent, CurrentTime);
}

// Also the button's changed callback, so pressing it redraws the whole box. The button is painted
// after the face, which would otherwise cover it.
void ErrorBox::Paint() {
  XftCanvas& canvas = buffer_.Canvas(layout_.width, layout_.height);
  PaintErrorBoxFace(canvas, layout_, icon_, font_);
  button_.Paint(canvas, font_, layout_.button_label);
  buffer_.CopyToWindow();
}

// The font the box draws with, or none when the system has no fonts at all.
const XftFontHandle* OpenBoxFont(FontCache& fonts, const TFont& font) {
  try {
    return &fonts.Get(font);
  } catch (const std::runtime_error&) {
    return nullptr;
  }
}

}  // namespace

void ShowXErrorBox(const std::string& caption, const std::string& message, unsigned long owner) {
  Display* display = XDisplay();
  FontCache fonts(display);
  const TFont font = ErrorBoxFont();
  // Tried before the box is built, because its constructor asks for the same font and does not
  // catch the failure.
  if (OpenBoxFont(fonts, font) == nullptr) {
    std::fprintf(stderr, "%s: %s: %s\n", kProgramName, caption.c_str(), message.c_str());
    return;
  }
  {
    // The inner scope destroys the box before the flush, so the requests that remove its window go
    // out at once. The font cache is declared outside and outlives it.
    ErrorBox box(fonts, font, caption, message, owner);
    box.RunModal();
  }
  XFlush(display);
}

}  // namespace platform
