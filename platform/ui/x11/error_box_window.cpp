#include "platform/ui/error_box.h"

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string_view>
#include <vector>

#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"

namespace platform {
namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kIconGap = 10;
constexpr int kMaxTextWidth = 360;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 14;
constexpr double kFontPixelSize = 11.0;

constexpr unsigned long kFaceColor = 0xF0F0F0;
constexpr unsigned long kTextColor = 0x000000;
constexpr unsigned long kIconColor = 0xE81123;
constexpr unsigned long kIconMarkColor = 0xFFFFFF;
constexpr unsigned long kButtonColor = 0xE1E1E1;
constexpr unsigned long kButtonPressedColor = 0xCCE4F7;
constexpr unsigned long kButtonBorderColor = 0x0078D7;

struct Rect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
};

struct FontCloser {
  Display* display;
  void operator()(XftFont* font) const { XftFontClose(display, font); }
};
using FontPtr = std::unique_ptr<XftFont, FontCloser>;

struct DrawDestroyer {
  void operator()(XftDraw* draw) const { XftDrawDestroy(draw); }
};
using DrawPtr = std::unique_ptr<XftDraw, DrawDestroyer>;

// An X pixel value for 0xRRGGBB on the default visual.
unsigned long Pixel(Display* display, unsigned long rgb) {
  XColor color{};
  color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
  color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
  color.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  color.flags = DoRed | DoGreen | DoBlue;
  XAllocColor(display, DefaultColormap(display, XScreen()), &color);
  return color.pixel;
}

XftColor TextColor(Display* display, unsigned long rgb) {
  XftColor color{};
  color.pixel = Pixel(display, rgb);
  color.color.red = static_cast<unsigned short>(((rgb >> 16) & 0xFF) * 0x101);
  color.color.green = static_cast<unsigned short>(((rgb >> 8) & 0xFF) * 0x101);
  color.color.blue = static_cast<unsigned short>((rgb & 0xFF) * 0x101);
  color.color.alpha = 0xFFFF;
  return color;
}

int TextWidth(XftFont* font, std::string_view text) {
  XGlyphInfo extents{};
  XftTextExtentsUtf8(XDisplay(), font, reinterpret_cast<const FcChar8*>(text.data()),
                     static_cast<int>(text.size()), &extents);
  return extents.xOff;
}

// Breaks at newlines, and at spaces where a line would grow too wide; a word
// wider than the limit stays whole.
std::vector<std::string> WrapLines(XftFont* font, const std::string& message) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  do {
    std::size_t end = message.find('\n', start);
    if (end == std::string::npos)
      end = message.size();
    std::string_view paragraph(message.data() + start, end - start);
    std::string line;
    std::size_t word_start = 0;
    while (word_start <= paragraph.size()) {
      std::size_t word_end = paragraph.find(' ', word_start);
      if (word_end == std::string_view::npos)
        word_end = paragraph.size();
      const std::string_view word = paragraph.substr(word_start, word_end - word_start);
      std::string candidate = line.empty() ? std::string(word) : line + " " + std::string(word);
      if (!line.empty() && TextWidth(font, candidate) > kMaxTextWidth) {
        lines.push_back(line);
        candidate = std::string(word);
      }
      line = std::move(candidate);
      word_start = word_end + 1;
    }
    lines.push_back(line);
    start = end + 1;
  } while (start <= message.size());
  return lines;
}

void SetUtf8Property(::Window window, const char* property, const std::string& value) {
  XChangeProperty(XDisplay(), window, XAtom(property), XAtom("UTF8_STRING"), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(value.data()),
                  static_cast<int>(value.size()));
}

void SetAtomProperty(::Window window, const char* property, const std::vector<Atom>& atoms) {
  XChangeProperty(XDisplay(), window, XAtom(property), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(atoms.data()),
                  static_cast<int>(atoms.size()));
}

bool IsAscii(const std::string& text) {
  return std::all_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

// Where a window of this size goes: centred over `owner`, or on the screen.
Rect Placement(int width, int height, ::Window owner) {
  Display* display = XDisplay();
  const int screen_width = DisplayWidth(display, XScreen());
  const int screen_height = DisplayHeight(display, XScreen());
  Rect area{0, 0, screen_width, screen_height};
  XWindowAttributes attributes{};
  ::Window child = None;
  if (owner != None && XGetWindowAttributes(display, owner, &attributes) != 0 &&
      attributes.map_state == IsViewable &&
      XTranslateCoordinates(display, owner, XRoot(), 0, 0, &area.x, &area.y, &child) != 0) {
    area.width = attributes.width;
    area.height = attributes.height;
  }
  const int x = area.x + (area.width - width) / 2;
  const int y = area.y + (area.height - height) / 2;
  return {std::clamp(x, 0, std::max(0, screen_width - width)),
          std::clamp(y, 0, std::max(0, screen_height - height)), width, height};
}

// Pixel values, looked up once: each lookup is a round trip to the server.
struct Palette {
  explicit Palette(Display* display)
      : face(Pixel(display, kFaceColor)),
        icon(Pixel(display, kIconColor)),
        icon_mark(Pixel(display, kIconMarkColor)),
        button(Pixel(display, kButtonColor)),
        button_pressed(Pixel(display, kButtonPressedColor)),
        button_border(Pixel(display, kButtonBorderColor)),
        text(TextColor(display, kTextColor)) {}
  unsigned long face;
  unsigned long icon;
  unsigned long icon_mark;
  unsigned long button;
  unsigned long button_pressed;
  unsigned long button_border;
  XftColor text;
};

class ErrorBox {
 public:
  ErrorBox(const std::string& caption, const std::string& message, ::Window owner);
  ~ErrorBox();
  ErrorBox(const ErrorBox&) = delete;
  ErrorBox& operator=(const ErrorBox&) = delete;

  bool Usable() const { return font_ != nullptr; }
  void RunModal();

 private:
  void Layout(const std::string& message);
  void CreateWindows(::Window owner);
  void DescribeWindow(const std::string& caption, const std::string& message, ::Window owner);
  void HandleBoxEvent(XEvent& event);
  void HandleButtonEvent(XEvent& event);
  bool IsModalInput(const XEvent& event) const;
  void Paint();
  void PaintIcon(Pixmap target, GC gc);
  void PaintButton(Pixmap target, GC gc, XftDraw* draw);
  void SetButtonDown(bool down);
  void RestoreFocus();

  Display* display_ = XDisplay();
  Palette palette_{display_};
  FontPtr font_;
  std::vector<std::string> lines_;
  Rect box_;
  Rect icon_;
  Rect text_;
  Rect button_;
  ::Window window_ = None;
  ::Window button_window_ = None;
  bool focused_once_ = false;
  ::Window previous_focus_ = None;
  bool button_down_ = false;
  bool pointer_in_button_ = false;
  bool dismissed_ = false;
  bool destroyed_ = false;
  XEventSource::Filter outer_filter_;
};

ErrorBox::ErrorBox(const std::string& caption, const std::string& message, ::Window owner)
    : font_(XftFontOpen(display_, XScreen(), XFT_FAMILY, XftTypeString, "Tahoma", XFT_PIXEL_SIZE,
                        XftTypeDouble, kFontPixelSize, nullptr),
            FontCloser{display_}) {
  if (!font_)
    return;
  Layout(message);
  CreateWindows(owner);
  DescribeWindow(caption, message, owner);
}

ErrorBox::~ErrorBox() {
  if (window_ == None)
    return;
  platform::RemoveWindowHandler(button_window_);
  platform::RemoveWindowHandler(window_);
  if (!destroyed_)
    XDestroyWindow(display_, window_);
  XFlush(display_);
}

void ErrorBox::Layout(const std::string& message) {
  lines_ = WrapLines(font_.get(), message);
  const int line_height = font_->ascent + font_->descent;
  int text_width = 0;
  for (const auto& line : lines_)
    text_width = std::max(text_width, TextWidth(font_.get(), line));
  const int text_height = line_height * static_cast<int>(lines_.size());
  const int content_height = std::max(kIconSize, text_height);
  icon_ = {kMargin, kMargin + (content_height - kIconSize) / 2, kIconSize, kIconSize};
  text_ = {kMargin + kIconSize + kIconGap, kMargin + (content_height - text_height) / 2, text_width,
           text_height};
  const int width =
      std::max(text_.x + text_width + kMargin + kMargin / 2, kButtonWidth + 2 * kMargin);
  const int button_top = kMargin + content_height + kButtonGap;
  button_ = {(width - kButtonWidth) / 2, button_top, kButtonWidth, kButtonHeight};
  box_ = {0, 0, width, button_top + kButtonHeight + kMargin};
}

void ErrorBox::CreateWindows(::Window owner) {
  const Rect place = Placement(box_.width, box_.height, owner);
  box_.x = place.x;
  box_.y = place.y;
  XSetWindowAttributes attributes{};
  attributes.background_pixel = palette_.face;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask | KeyPressMask | StructureNotifyMask;
  window_ = XCreateWindow(display_, XRoot(), box_.x, box_.y, static_cast<unsigned>(box_.width),
                          static_cast<unsigned>(box_.height), 0, CopyFromParent, InputOutput,
                          CopyFromParent, CWBackPixel | CWBitGravity | CWEventMask, &attributes);
  XSetWindowAttributes button_attributes{};
  button_attributes.event_mask =
      ButtonPressMask | ButtonReleaseMask | EnterWindowMask | LeaveWindowMask;
  button_window_ =
      XCreateWindow(display_, window_, button_.x, button_.y, static_cast<unsigned>(button_.width),
                    static_cast<unsigned>(button_.height), 0, 0, InputOnly, CopyFromParent,
                    CWEventMask, &button_attributes);
  XStoreName(display_, button_window_, "OK");
  XMapWindow(display_, button_window_);
  platform::SetWindowHandler(window_, [this](XEvent& event) { HandleBoxEvent(event); });
  platform::SetWindowHandler(button_window_, [this](XEvent& event) { HandleButtonEvent(event); });
}

void ErrorBox::DescribeWindow(const std::string& caption, const std::string& message,
                              ::Window owner) {
  if (IsAscii(caption)) {
    XStoreName(display_, window_, caption.c_str());
  } else {
    SetUtf8Property(window_, "WM_NAME", caption);
  }
  SetUtf8Property(window_, "_NET_WM_NAME", caption);
  SetUtf8Property(window_, kErrorBoxMessageProperty, message);

  char res_name[] = "hoverpulse";
  char res_class[] = "Hoverpulse";
  XClassHint class_hint{res_name, res_class};
  XSetClassHint(display_, window_, &class_hint);

  XWMHints wm_hints{};
  wm_hints.flags = InputHint | StateHint;
  wm_hints.input = True;
  wm_hints.initial_state = NormalState;
  XSetWMHints(display_, window_, &wm_hints);

  XSizeHints size_hints{};
  size_hints.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
  size_hints.x = box_.x;
  size_hints.y = box_.y;
  size_hints.width = size_hints.min_width = size_hints.max_width = box_.width;
  size_hints.height = size_hints.min_height = size_hints.max_height = box_.height;
  XSetWMNormalHints(display_, window_, &size_hints);

  XSetTransientForHint(display_, window_, owner != None ? owner : XRoot());
  SetAtomProperty(window_, "_NET_WM_WINDOW_TYPE", {XAtom("_NET_WM_WINDOW_TYPE_DIALOG")});
  if (owner != None)
    SetAtomProperty(window_, "_NET_WM_STATE", {XAtom("_NET_WM_STATE_MODAL")});
  // Move and close only: no resizing, maximising or minimising a dialog.
  enum : long { kFunctionsAndDecorations = 3, kMove = 4, kClose = 32, kBorderTitleMenu = 26 };
  const long motif_hints[5] = {kFunctionsAndDecorations, kMove | kClose, kBorderTitleMenu, 0, 0};
  XChangeProperty(display_, window_, XAtom("_MOTIF_WM_HINTS"), XAtom("_MOTIF_WM_HINTS"), 32,
                  PropModeReplace, reinterpret_cast<const unsigned char*>(motif_hints), 5);
  Atom protocols[] = {XAtom("WM_DELETE_WINDOW")};
  XSetWMProtocols(display_, window_, protocols, 1);
}

void ErrorBox::RunModal() {
  // The box's own events pass even an outer box's filter: it is on top now.
  outer_filter_ = platform::SetEventFilter([this](const XEvent& event) {
    if (event.xany.window == window_ || event.xany.window == button_window_)
      return false;
    return IsModalInput(event) || (outer_filter_ && outer_filter_(event));
  });
  int revert_to = 0;
  XGetInputFocus(display_, &previous_focus_, &revert_to);
  XMapRaised(display_, window_);
  XFlush(display_);
  EventLoop::Instance().RunModal([this] { return dismissed_; });
  platform::SetEventFilter(std::move(outer_filter_));
  RestoreFocus();
}

// Back to the window that had it (the main window, or an outer box), as the
// window manager might pick another. One that has gone meanwhile refuses it,
// and the error is ignored.
void ErrorBox::RestoreFocus() {
  if (previous_focus_ == None || previous_focus_ == PointerRoot || previous_focus_ == XRoot())
    return;
  ::Window focus = None;
  int revert_to = 0;
  XGetInputFocus(display_, &focus, &revert_to);
  if (focus == window_ || focus == None || focus == PointerRoot || focus == XRoot())
    XSetInputFocus(display_, previous_focus_, RevertToParent, CurrentTime);
}

// Input meant for the program's other windows while the box is up.
bool ErrorBox::IsModalInput(const XEvent& event) const {
  switch (event.type) {
    case KeyPress:
    case KeyRelease:
    case ButtonPress:
    case ButtonRelease:
    case MotionNotify:
      return true;
    case ClientMessage:
      return event.xclient.message_type == XAtom("WM_PROTOCOLS") &&
             static_cast<Atom>(event.xclient.data.l[0]) == XAtom("WM_DELETE_WINDOW");
    default:
      return false;
  }
}

void ErrorBox::HandleBoxEvent(XEvent& event) {
  switch (event.type) {
    case Expose:
      if (event.xexpose.count > 0)
        break;
      Paint();
      if (!focused_once_) {
        // Viewable now; before this the server would refuse the focus.
        focused_once_ = true;
        XSetInputFocus(display_, window_, RevertToParent, CurrentTime);
      }
      break;
    case KeyPress: {
      const KeySym key = XLookupKeysym(&event.xkey, 0);
      if (key == XK_Return || key == XK_KP_Enter || key == XK_Escape || key == XK_space) {
        dismissed_ = true;
      }
      break;
    }
    case ClientMessage:
      if (event.xclient.message_type == XAtom("WM_PROTOCOLS") &&
          static_cast<Atom>(event.xclient.data.l[0]) == XAtom("WM_DELETE_WINDOW")) {
        dismissed_ = true;
      }
      break;
    case DestroyNotify:
      if (event.xdestroywindow.window == window_)
        destroyed_ = dismissed_ = true;
      break;
    default:
      break;
  }
}

void ErrorBox::HandleButtonEvent(XEvent& event) {
  switch (event.type) {
    case ButtonPress:
      if (event.xbutton.button == Button1)
        SetButtonDown(true);
      break;
    case ButtonRelease:
      if (event.xbutton.button != Button1 || !button_down_)
        break;
      SetButtonDown(false);
      if (event.xbutton.x >= 0 && event.xbutton.x < button_.width && event.xbutton.y >= 0 &&
          event.xbutton.y < button_.height) {
        dismissed_ = true;
      }
      break;
    case EnterNotify:
    case LeaveNotify:
      pointer_in_button_ = event.type == EnterNotify;
      if (button_down_)
        Paint();
      break;
    default:
      break;
  }
}

void ErrorBox::SetButtonDown(bool down) {
  button_down_ = down;
  pointer_in_button_ = down || pointer_in_button_;
  Paint();
}

// Drawn off screen first and copied in one step, so it never flickers.
void ErrorBox::Paint() {
  const int screen = XScreen();
  const unsigned width = static_cast<unsigned>(box_.width);
  const unsigned height = static_cast<unsigned>(box_.height);
  const Pixmap buffer = XCreatePixmap(display_, window_, width, height,
                                      static_cast<unsigned>(DefaultDepth(display_, screen)));
  const GC gc = XCreateGC(display_, buffer, 0, nullptr);
  XSetForeground(display_, gc, palette_.face);
  XFillRectangle(display_, buffer, gc, 0, 0, width, height);
  PaintIcon(buffer, gc);
  {
    const DrawPtr draw(XftDrawCreate(display_, buffer, DefaultVisual(display_, screen),
                                     DefaultColormap(display_, screen)));
    const int line_height = font_->ascent + font_->descent;
    int baseline = text_.y + font_->ascent;
    for (const auto& line : lines_) {
      XftDrawStringUtf8(draw.get(), &palette_.text, font_.get(), text_.x, baseline,
                        reinterpret_cast<const FcChar8*>(line.data()),
                        static_cast<int>(line.size()));
      baseline += line_height;
    }
    PaintButton(buffer, gc, draw.get());
  }
  XCopyArea(display_, buffer, window_, gc, 0, 0, width, height, 0, 0);
  XFreeGC(display_, gc);
  XFreePixmap(display_, buffer);
}

void ErrorBox::PaintIcon(Pixmap target, GC gc) {
  XSetForeground(display_, gc, palette_.icon);
  XFillArc(display_, target, gc, icon_.x, icon_.y, kIconSize, kIconSize, 0, 360 * 64);
  XSetForeground(display_, gc, palette_.icon_mark);
  XSetLineAttributes(display_, gc, 3, LineSolid, CapRound, JoinRound);
  const int inset = kIconSize * 10 / 32;
  const int left = icon_.x + inset;
  const int right = icon_.x + kIconSize - 1 - inset;
  const int top = icon_.y + inset;
  const int bottom = icon_.y + kIconSize - 1 - inset;
  XDrawLine(display_, target, gc, left, top, right, bottom);
  XDrawLine(display_, target, gc, left, bottom, right, top);
  XSetLineAttributes(display_, gc, 1, LineSolid, CapButt, JoinMiter);
}

void ErrorBox::PaintButton(Pixmap target, GC gc, XftDraw* draw) {
  const bool sunken = button_down_ && pointer_in_button_;
  XSetForeground(display_, gc, sunken ? palette_.button_pressed : palette_.button);
  XFillRectangle(display_, target, gc, button_.x, button_.y, static_cast<unsigned>(button_.width),
                 static_cast<unsigned>(button_.height));
  XSetForeground(display_, gc, palette_.button_border);
  XDrawRectangle(display_, target, gc, button_.x, button_.y,
                 static_cast<unsigned>(button_.width - 1),
                 static_cast<unsigned>(button_.height - 1));
  static constexpr std::string_view kLabel = "OK";
  const int x = button_.x + (button_.width - TextWidth(font_.get(), kLabel)) / 2;
  const int y = button_.y + (button_.height + font_->ascent - font_->descent) / 2;
  XftDrawStringUtf8(draw, &palette_.text, font_.get(), x, y,
                    reinterpret_cast<const FcChar8*>(kLabel.data()),
                    static_cast<int>(kLabel.size()));
}

}  // namespace

void ShowErrorBox(const std::string& caption, const std::string& message) {
  ShowErrorBox(caption, message, None);
}

void ShowErrorBox(const std::string& caption, const std::string& message, unsigned long owner) {
  ErrorBox box(caption, message, owner);
  if (!box.Usable()) {
    std::fprintf(stderr, "hoverpulse: %s: %s\n", caption.c_str(), message.c_str());
    return;
  }
  box.RunModal();
}

}  // namespace platform
