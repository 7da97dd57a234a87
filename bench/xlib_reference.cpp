// The floor the program is measured against: the same window and the same
// pulse written straight on Xlib, Xft and XRender, with nothing else. The
// window "Form1" stands at 545,333 with an outer size of 210 by 99; Label2 at
// (32,32) and Label1 at (112,32) in Tahoma 11 px. While the pointer rests on a
// label, every 128 ms one of five growing, fading outlines is blended onto the
// root window around it, and the sixth tick repaints the window. Like the
// program it marks its window with _HOVERPULSE_PAINTED at its first paint.

#include <X11/Xatom.h>
#include <X11/Xft/Xft.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xrender.h>
#include <ft2build.h>
#include <poll.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

constexpr int kOuterLeft = 545;
constexpr int kOuterTop = 333;
constexpr int kOuterWidth = 210;
constexpr int kOuterHeight = 99;
constexpr unsigned long kFace = 0xF0F0F0;
constexpr unsigned short kText = 0x2020;
// Goes into tv_nsec as it is, so it has to stay below one second.
constexpr long kPeriodNs = 128'000'000;
constexpr int kExtentsWaitMs = 500;
// The pulse's offsets were made for a frame 4 pixels wide at the sides and 23
// from its outer top edge to the client area; the outlines are placed from
// that frame's corner, whatever frame the window manager draws.
constexpr int kDesignedFrameLeft = 4;
constexpr int kDesignedFrameTop = 23;

// Indexes both kAtomNames and App::atoms. XInternAtoms fills the atoms by position, so a new entry
// needs its name at the same place in the list below.
enum AtomIndex {
  kProtocols,
  kDeleteWindow,
  kFrameExtents,
  kRequestFrameExtents,
  kPainted,
  kNetWmName,
  kUtf8,
  kAtomCount
};
const char* kAtomNames[kAtomCount] = {
    "WM_PROTOCOLS",        "WM_DELETE_WINDOW", "_NET_FRAME_EXTENTS", "_NET_REQUEST_FRAME_EXTENTS",
    "_HOVERPULSE_PAINTED", "_NET_WM_NAME",     "UTF8_STRING"};

// Position is in client coordinates; the size stays zero until ReadLineMetrics has measured the
// caption. The same box serves for painting, for the hover test and as the start size of the
// outlines.
struct Label {
  const char* caption;
  int left, top, width = 0, height = 0;
  bool hovered = false;
  int timer = -1;  // a timerfd while the pulse runs
  int step = 0;    // ticks done in the current cycle
};

struct App {
  Display* display = nullptr;
  int screen = 0;
  Window window = None;
  Atom atoms[kAtomCount] = {};
  Pixmap buffer = None;
  GC gc = nullptr;
  XftDraw* draw = nullptr;
  XftFont* font = nullptr;
  int ascent = 0;
  Picture root_picture = None;
  // Declared long because Xlib hands out format-32 property data as an array of long, whatever the
  // size of long is; ReadFrameExtents copies it in whole.
  long extents[4] = {0, 0, 0, 0};  // left, right, top, bottom
  int client_x = 0, client_y = 0, client_width = 1, client_height = 1;
  // True while client_x and client_y may be out of date; Tick then asks the server before it
  // places an outline.
  bool position_stale = true;
  bool painted = false;
  bool quit = false;
  std::array<Label, 2> labels{{{"Label2", 32, 32}, {"Label1", 112, 32}}};
};

// The font's Windows line metrics, as the program lays text out by them.
void ReadLineMetrics(App& app) {
  app.ascent = app.font->ascent;
  int height = app.font->ascent + app.font->descent;
  FT_Face face = XftLockFace(app.font);
  if (face != nullptr) {
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    // Without a usable OS/2 table the font's own ascent and descent, set above, stay in force.
    if (os2 != nullptr && face->units_per_EM > 0 && os2->usWinAscent + os2->usWinDescent > 0) {
      // Font units to pixels at the 11 px size. Ascent and descent are rounded apart and then
      // added: with 2048 units per em, 2000 and 400 become 11 and 2, a height of 13.
      const double scale = 11.0 / face->units_per_EM;
      app.ascent = static_cast<int>(std::lround(os2->usWinAscent * scale));
      height = app.ascent + static_cast<int>(std::lround(os2->usWinDescent * scale));
    }
    XftUnlockFace(app.font);
  }
  for (Label& label : app.labels) {
    XGlyphInfo extents{};
    XftTextExtentsUtf8(app.display, app.font, reinterpret_cast<const FcChar8*>(label.caption),
                       static_cast<int>(std::strlen(label.caption)), &extents);
    // The advance width, not the width of the ink, so side bearings count as part of the label.
    label.width = extents.xOff;
    label.height = height;
  }
}

void CreateWindow(App& app) {
  XSetWindowAttributes attributes{};
  // With no background the server does not clear exposed areas first, which would flicker before
  // Paint covers them.
  attributes.background_pixmap = None;
  attributes.bit_gravity = NorthWestGravity;
  attributes.event_mask = ExposureMask | StructureNotifyMask | PropertyChangeMask |
                          PointerMotionMask | EnterWindowMask | LeaveWindowMask;
  app.window =
      XCreateWindow(app.display, RootWindow(app.display, app.screen), kOuterLeft, kOuterTop,
                    kOuterWidth, kOuterHeight, 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWBackPixmap | CWBitGravity | CWEventMask, &attributes);
  XStoreName(app.display, app.window, "Form1");
  XChangeProperty(app.display, app.window, app.atoms[kNetWmName], app.atoms[kUtf8], 8,
                  PropModeReplace, reinterpret_cast<const unsigned char*>("Form1"), 5);
  XClassHint class_hint{const_cast<char*>("xlib_reference"), const_cast<char*>("Xlib_reference")};
  XSetClassHint(app.display, app.window, &class_hint);
  XSetWMProtocols(app.display, app.window, &app.atoms[kDeleteWindow], 1);
  // Asks the window manager, through the root window, to set _NET_FRAME_EXTENTS before the window
  // is mapped. The answer comes as a PropertyNotify, which is why the event mask above includes
  // PropertyChangeMask.
  XEvent request{};
  request.xclient.type = ClientMessage;
  request.xclient.window = app.window;
  request.xclient.message_type = app.atoms[kRequestFrameExtents];
  request.xclient.format = 32;
  XSendEvent(app.display, RootWindow(app.display, app.screen), False,
             SubstructureRedirectMask | SubstructureNotifyMask, &request);
  // Sends the request now, so that the window manager can work on it while the font loads.
  XFlush(app.display);
}

bool ReadFrameExtents(App& app) {
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char* data = nullptr;
  // The length of 4 counts 32-bit units. A property that is missing or has another shape leaves
  // the earlier extents untouched.
  const bool read =
      XGetWindowProperty(app.display, app.window, app.atoms[kFrameExtents], 0, 4, False,
                         XA_CARDINAL, &type, &format, &count, &after, &data) == Success &&
      format == 32 && count == 4;
  if (read)
    std::memcpy(app.extents, data, sizeof app.extents);
  // Freed whether or not the check passed, since a property of the wrong count still comes with
  // allocated data.
  if (data != nullptr)
    XFree(data);
  return read;
}

// With north-west gravity the window manager puts the frame's corner where
// the client asks to be.
void ApplyGeometry(App& app) {
  // Takes the frame off the outer size: extents of 4, 4, 23 and 4 leave a client area of 202 by
  // 72. The floor of 1 is there because X refuses windows of zero size.
  app.client_width = std::max(1L, kOuterWidth - app.extents[0] - app.extents[1]);
  app.client_height = std::max(1L, kOuterHeight - app.extents[2] - app.extents[3]);
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | USSize | PSize | PWinGravity;
  hints.x = kOuterLeft;
  hints.y = kOuterTop;
  hints.width = app.client_width;
  hints.height = app.client_height;
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(app.display, app.window, &hints);
  XMoveResizeWindow(app.display, app.window, kOuterLeft, kOuterTop,
                    static_cast<unsigned>(app.client_width),
                    static_cast<unsigned>(app.client_height));
}

// Predicate for XCheckIfEvent. It runs inside Xlib, so it must not call Xlib itself; events it
// turns down stay queued in order for Run.
Bool IsExtentsNotice(Display*, XEvent* event, XPointer arg) {
  const App& app = *reinterpret_cast<const App*>(arg);
  return event->type == PropertyNotify && event->xproperty.atom == app.atoms[kFrameExtents];
}

// The window manager answers the request sent before the font was opened;
// without one, the window goes up unframed after a while.
void AwaitFrameExtents(App& app) {
  XEvent event;
  // At most 100 rounds, each polling for up to 5 ms. If no answer comes, the extents stay zero and
  // the client area gets the full 210 by 99.
  for (int waited = 0; waited < kExtentsWaitMs; waited += 5) {
    if (XCheckIfEvent(app.display, &event, IsExtentsNotice, reinterpret_cast<XPointer>(&app))) {
      ReadFrameExtents(app);
      return;
    }
    pollfd fd{ConnectionNumber(app.display), POLLIN, 0};
    poll(&fd, 1, 5);
  }
}

// Needs the client size from ApplyGeometry and has to run before the first event is handled,
// because Paint and OnConfigure use the buffer and the draw made here.
void CreateDrawing(App& app) {
  Visual* visual = DefaultVisual(app.display, app.screen);
  app.buffer = XCreatePixmap(app.display, app.window, static_cast<unsigned>(app.client_width),
                             static_cast<unsigned>(app.client_height),
                             static_cast<unsigned>(DefaultDepth(app.display, app.screen)));
  // Copies from the back buffer never need exposures.
  XGCValues values{};
  values.graphics_exposures = False;
  app.gc = XCreateGC(app.display, app.window, GCGraphicsExposures, &values);
  app.draw =
      XftDrawCreate(app.display, app.buffer, visual, DefaultColormap(app.display, app.screen));
  XRenderPictureAttributes picture_attributes{};
  // Lets the outlines go over the windows on the root; by default drawing on the root is clipped
  // by its children and would show on bare desktop only.
  picture_attributes.subwindow_mode = IncludeInferiors;
  app.root_picture = XRenderCreatePicture(app.display, RootWindow(app.display, app.screen),
                                          XRenderFindVisualFormat(app.display, visual),
                                          CPSubwindowMode, &picture_attributes);
}

void MarkPainted(App& app) {
  app.painted = true;
  // A long, not a 32-bit type, because Xlib reads format-32 data in units of long. The request
  // follows the copy on the same connection, so the server handles the pixels before the mark
  // appears.
  const long painted = 1;
  XChangeProperty(app.display, app.window, app.atoms[kPainted], XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&painted), 1);
}

// Double-buffered: drawn whole into the pixmap, then copied in one request.
void Paint(App& app) {
  // The pixel value is used directly, without allocating a colour, which relies on a TrueColor
  // visual with eight bits each of red, green and blue.
  XSetForeground(app.display, app.gc, kFace);
  XFillRectangle(app.display, app.buffer, app.gc, 0, 0, static_cast<unsigned>(app.client_width),
                 static_cast<unsigned>(app.client_height));
  XftColor text{};
  // Xft takes 16 bits a channel, so 0x20 is written as 0x2020; the pixel below is the same grey.
  text.color = {kText, kText, kText, 0xFFFF};
  text.pixel = 0x202020;
  for (const Label& label : app.labels) {
    XFillRectangle(app.display, app.buffer, app.gc, label.left, label.top,
                   static_cast<unsigned>(label.width), static_cast<unsigned>(label.height));
    // Xft places text by its baseline, hence the ascent added to the label's top.
    XftDrawStringUtf8(app.draw, &text, app.font, label.left, label.top + app.ascent,
                      reinterpret_cast<const FcChar8*>(label.caption),
                      static_cast<int>(std::strlen(label.caption)));
  }
  XCopyArea(app.display, app.buffer, app.window, app.gc, 0, 0,
            static_cast<unsigned>(app.client_width), static_cast<unsigned>(app.client_height), 0,
            0);
  if (!app.painted)
    MarkPainted(app);
}

// Rounds halves upward on both sides of zero: 2.5 gives 3 and -2.5 gives -2. A plain cast would
// cut toward zero and shift outlines that reach past the left or top screen edge.
long PixelOf(double edge) {
  return static_cast<long>(std::floor(edge + 0.5));
}

// A one-pixel outline as up to four blocks that do not overlap, so that each
// pixel is blended once.
void BlendOutline(App& app, double x, double y, double width, double height, int alpha) {
  if (alpha <= 0)
    return;
  const long left = PixelOf(x), right = PixelOf(x + width);
  const long top = PixelOf(y), bottom = PixelOf(y + height);
  // The right and bottom edges are part of the outline, so a width of 36 covers 37 columns.
  const auto columns = static_cast<unsigned short>(right - left + 1);
  // Rows between the top and bottom edges. It is meaningful only when they are more than one
  // apart, and is used only under that check below.
  const auto inner = static_cast<unsigned short>(bottom - top - 1);
  XRectangle blocks[4];
  int count = 0;
  blocks[count++] = {static_cast<short>(left), static_cast<short>(top), columns, 1};
  if (bottom > top)
    blocks[count++] = {static_cast<short>(left), static_cast<short>(bottom), columns, 1};
  if (bottom - top > 1) {
    blocks[count++] = {static_cast<short>(left), static_cast<short>(top + 1), 1, inner};
    if (right > left)
      blocks[count++] = {static_cast<short>(right), static_cast<short>(top + 1), 1, inner};
  }
  // Multiplying by 257 widens 8 bits to 16, so 255 becomes 65535. XRender expects premultiplied
  // colour, and black stays zero at any alpha.
  XRenderColor color{0, 0, 0, static_cast<unsigned short>(alpha * 257)};
  XRenderFillRectangles(app.display, PictOpOver, app.root_picture, &color, blocks, count);
}

// Ties go to the even number under the default rounding mode: 212.5 gives 212 and 127.5 gives 128.
// PixelOf treats halves differently, so the two are not interchangeable.
double RoundHalfEven(double value) {
  return std::nearbyint(value);
}

// This waits for a reply from the server, so Tick calls it only when the cached position is stale.
void RefreshPosition(App& app) {
  Window child = None;
  XTranslateCoordinates(app.display, app.window, RootWindow(app.display, app.screen), 0, 0,
                        &app.client_x, &app.client_y, &child);
  app.position_stale = false;
}

void StopTimer(Label& label) {
  close(label.timer);
  // Minus one marks the pulse as stopped; StartTimer, Run and Close all test for it.
  label.timer = -1;
}

void Tick(App& app, Label& label) {
  // Reading resets the timerfd's count. The count itself is not used, so a late wake-up advances
  // the pulse by one step and does not catch up.
  std::uint64_t expirations = 0;
  if (read(label.timer, &expirations, sizeof expirations) != sizeof expirations)
    return;
  // Uses the step before it is advanced, giving 191, 148, 106, 64, 21 and 0 over a cycle.
  // BlendOutline draws nothing at 0, which is why six ticks show five outlines.
  const int alpha = std::max(0, static_cast<int>(RoundHalfEven((6 - label.step) * 42.5)) - 64);
  // Repainting first wipes the previous outline where it lay over the window, so that the blends
  // do not pile up there.
  Paint(app);
  const int step = ++label.step;
  // Grows from 1.2 at the first tick to 2.0 at the fifth: a label 30 by 13 gets outlines from 36
  // by 16 to 60 by 26.
  const double scale = step * 0.2 + 1;
  const double width = RoundHalfEven(scale * label.width);
  const double height = RoundHalfEven(scale * label.height);
  if (app.position_stale)
    RefreshPosition(app);
  const int outer_x = app.client_x - kDesignedFrameLeft;
  const int outer_y = app.client_y - kDesignedFrameTop;
  // Taking off half the size keeps the centre fixed while the outline grows. With the frame
  // offsets it lies 15 right of and 6 below the label's corner, for instance the middle of a label
  // 30 wide.
  BlendOutline(app, label.left + outer_x - width / 2 + 19, label.top + outer_y - height / 2 + 29,
               width, height, alpha);
  if (step == 6) {
    label.step = 0;
    // Checked only at the end of a cycle, so a pulse finishes after the pointer has left and goes
    // on without a break if it is back by then.
    if (!label.hovered)
      StopTimer(label);
    Paint(app);
  }
}

void StartTimer(Label& label) {
  // A pulse still running is kept, so coming back to the label neither restarts it nor opens a
  // second timer.
  if (label.timer >= 0)
    return;
  label.timer = timerfd_create(CLOCK_MONOTONIC, TFD_NONBLOCK | TFD_CLOEXEC);
  // The second pair is the first expiry; left at zero it would disarm the timer.
  const itimerspec period{{0, kPeriodNs}, {0, kPeriodNs}};
  timerfd_settime(label.timer, 0, &period, nullptr);
}

void PointerAt(App& app, bool inside, int x, int y) {
  for (Label& label : app.labels) {
    const bool over = inside && x >= label.left && x < label.left + label.width && y >= label.top &&
                      y < label.top + label.height;
    // Compared before hovered is updated, so only the move onto a label starts a pulse, not each
    // motion within it.
    if (over && !label.hovered)
      StartTimer(label);
    label.hovered = over;
  }
}

void OnConfigure(App& app, const XConfigureEvent& event) {
  // The window manager's own notices carry root coordinates; the server's
  // are relative to the frame.
  if (event.send_event) {
    app.client_x = event.x;
    app.client_y = event.y;
    app.position_stale = false;
  } else {
    app.position_stale = true;
  }
  // The pixmap cannot be resized, so it is replaced along with the XftDraw bound to it. The new
  // one holds undefined pixels until the next Paint, which fills it whole.
  if (event.width != app.client_width || event.height != app.client_height) {
    app.client_width = event.width;
    app.client_height = event.height;
    XFreePixmap(app.display, app.buffer);
    XftDrawDestroy(app.draw);
    app.buffer = XCreatePixmap(app.display, app.window, static_cast<unsigned>(app.client_width),
                               static_cast<unsigned>(app.client_height),
                               static_cast<unsigned>(DefaultDepth(app.display, app.screen)));
    app.draw = XftDrawCreate(app.display, app.buffer, DefaultVisual(app.display, app.screen),
                             DefaultColormap(app.display, app.screen));
  }
}

void Handle(App& app, XEvent& event) {
  switch (event.type) {
    case Expose:
      // Expose events come in runs that count down to zero. Paint redraws the whole window, so
      // once at the end of the run is enough.
      if (event.xexpose.count == 0)
        Paint(app);
      break;
    case ConfigureNotify:
      OnConfigure(app, event.xconfigure);
      break;
    case ReparentNotify:
      // A new parent changes what the server's relative coordinates refer to, so the cached root
      // position no longer counts.
      app.position_stale = true;
      break;
    case PropertyNotify:
      if (event.xproperty.atom == app.atoms[kFrameExtents])
        ReadFrameExtents(app);
      break;
    case MotionNotify:
      PointerAt(app, true, event.xmotion.x, event.xmotion.y);
      break;
    case EnterNotify:
    case LeaveNotify:
      PointerAt(app, event.type == EnterNotify, event.xcrossing.x, event.xcrossing.y);
      break;
    case ClientMessage:
      if (event.xclient.message_type == app.atoms[kProtocols] &&
          static_cast<Atom>(event.xclient.data.l[0]) == app.atoms[kDeleteWindow])
        app.quit = true;
      break;
    default:
      break;
  }
}

void Run(App& app) {
  while (!app.quit) {
    // The queue has to be empty before poll: events Xlib has already read no longer make the
    // socket readable, and the loop would sleep on them.
    while (!app.quit && XPending(app.display) > 0) {
      XEvent event;
      XNextEvent(app.display, &event);
      Handle(app, event);
    }
    XFlush(app.display);
    if (app.quit)
      break;
    // Slot 0 is the X connection and the labels' timers follow; the array has to hold one more
    // entry than there are labels.
    pollfd fds[3] = {{ConnectionNumber(app.display), POLLIN, 0}};
    nfds_t count = 1;
    for (const Label& label : app.labels) {
      if (label.timer >= 0)
        fds[count++] = {label.timer, POLLIN, 0};
    }
    poll(fds, count, -1);
    for (nfds_t i = 1; i < count; ++i) {
      if ((fds[i].revents & POLLIN) == 0)
        continue;
      // Matched by descriptor because Tick may close a timer. Nothing in this pass opens one, so a
      // closed number cannot come to mean another label.
      for (Label& label : app.labels) {
        if (label.timer == fds[i].fd)
          Tick(app, label);
      }
    }
  }
}

void Close(App& app) {
  for (Label& label : app.labels) {
    if (label.timer >= 0)
      StopTimer(label);
  }
  // Everything made on the display is released while the connection is still open.
  XRenderFreePicture(app.display, app.root_picture);
  XftDrawDestroy(app.draw);
  XftFontClose(app.display, app.font);
  XFreeGC(app.display, app.gc);
  XFreePixmap(app.display, app.buffer);
  XDestroyWindow(app.display, app.window);
  XCloseDisplay(app.display);
}

}  // namespace

// The order matters: the window is created first so that the extents request is under way while
// the font loads, the geometry is settled before the buffer is sized by it, and mapping comes last
// so that the first Expose finds everything Paint needs.
int main() {
  App app;
  app.display = XOpenDisplay(nullptr);
  if (app.display == nullptr) {
    std::fprintf(stderr, "xlib_reference: cannot open display\n");
    return 1;
  }
  app.screen = DefaultScreen(app.display);
  XInternAtoms(app.display, const_cast<char**>(kAtomNames), kAtomCount, False, app.atoms);
  CreateWindow(app);
  // Fontconfig substitutes another family when Tahoma is not installed, so getting a font does not
  // prove it is that one.
  app.font = XftFontOpen(app.display, app.screen, XFT_FAMILY, XftTypeString, "Tahoma",
                         XFT_PIXEL_SIZE, XftTypeDouble, 11.0, nullptr);
  if (app.font == nullptr) {
    std::fprintf(stderr, "xlib_reference: no font\n");
    return 1;
  }
  ReadLineMetrics(app);
  AwaitFrameExtents(app);
  ApplyGeometry(app);
  CreateDrawing(app);
  XMapWindow(app.display, app.window);
  XFlush(app.display);
  Run(app);
  Close(app);
  return 0;
}
