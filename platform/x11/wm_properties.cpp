/*
 * Writes the properties a top-level window shows the window manager, and reads properties back
 * from windows and the root. Writers replace the whole property, through XChangeProperty or Xlib's
 * hint calls. Property reads go through PropertyData, which holds Xlib's buffer for one read and
 * gives no items when the read fails or the format is not the one wanted. Format-32 data travels
 * as arrays of long in both directions, even where long has 64 bits.
 */
#include "platform/x11/wm_properties.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <climits>

#include "platform/core/program_name.h"
#include "platform/x11/x_connection.h"

namespace platform {
namespace {

// Frees what XGetWindowProperty returns.
class PropertyData {
 public:
  // At most `max_longs` 32-bit units of the property are read.
  PropertyData(Display* display, ::Window window, Atom property, Atom type, long max_longs = 1024)
      : requested_type_(type) {
    unsigned long after = 0;
    if (XGetWindowProperty(display, window, property, 0, max_longs, False, type, &actual_type_,
                           &actual_format_, &items_, &after, &data_) != Success) {
      // A failed call may leave the outputs unset, so they are put back to the state of an absent
      // property, which Count(), Bytes() and the destructor handle.
      data_ = nullptr;
      items_ = 0;
      actual_type_ = None;
      actual_format_ = 0;
    }
  }
  ~PropertyData() {
    if (data_ != nullptr)
      XFree(data_);
  }
  // A copy would free the same buffer a second time.
  PropertyData(const PropertyData&) = delete;
  PropertyData& operator=(const PropertyData&) = delete;

  // Format-32 items come back as longs.
  unsigned long Count() const { return actual_format_ == 32 ? items_ : 0; }
  // The index must be below Count(); with a count of 0 there may be no buffer at all.
  long At(unsigned long index) const { return reinterpret_cast<const long*>(data_)[index]; }
  Atom Type() const { return actual_type_; }
  int Format() const { return actual_format_; }

  // The bytes of a format-8 property of the type asked for.
  std::optional<std::string> Bytes() const {
    // On a type mismatch Xlib reports the real type with zero items, so without the type check a
    // mismatch would read as an empty string. A property that exists but is empty does give an
    // empty string, not nullopt.
    if (data_ == nullptr || actual_format_ != 8 || !OfRequestedType())
      return std::nullopt;
    return std::string(reinterpret_cast<const char*>(data_), items_);
  }

 private:
  bool OfRequestedType() const {
    return requested_type_ == AnyPropertyType || actual_type_ == requested_type_;
  }

  Atom requested_type_;
  Atom actual_type_ = None;
  int actual_format_ = 0;
  unsigned char* data_ = nullptr;
  unsigned long items_ = 0;
};

void SetTextProperty(Display* display, ::Window window, const char* property, const char* type,
                     const std::string& text) {
  XChangeProperty(display, window, XAtom(property), XAtom(type), 8, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(text.data()),
                  static_cast<int>(text.size()));
}

bool IsAscii(const std::string& text) {
  for (char c : text) {
    // Where char is signed, a byte such as 0xC3 is -61 and would pass as ASCII without the cast.
    if (static_cast<unsigned char>(c) >= 0x80)
      return false;
  }
  return true;
}

std::string HostName() {
  // Zero-filled and one byte longer than gethostname is told, so even a name cut short ends in a
  // null.
  char name[HOST_NAME_MAX + 1] = {};
  if (gethostname(name, sizeof name - 1) != 0)
    return {};
  return name;
}

}  // namespace

std::optional<std::string> ReadStringProperty(Display* display, ::Window window, Atom property,
                                              Atom type) {
  // The limit is counted in 4-byte units: 1048576 / 4 = 262144.
  return PropertyData(display, window, property, type, kMaxStringPropertyBytes / 4).Bytes();
}

void SetWindowTitle(Display* display, ::Window window, const std::string& utf8_title) {
  // STRING means Latin-1, which agrees with UTF-8 only for ASCII, so any other title is labelled
  // UTF8_STRING in the older properties too.
  const char* legacy_type = IsAscii(utf8_title) ? "STRING" : "UTF8_STRING";
  SetTextProperty(display, window, "WM_NAME", legacy_type, utf8_title);
  SetTextProperty(display, window, "WM_ICON_NAME", legacy_type, utf8_title);
  SetTextProperty(display, window, "_NET_WM_NAME", "UTF8_STRING", utf8_title);
  SetTextProperty(display, window, "_NET_WM_ICON_NAME", "UTF8_STRING", utf8_title);
}

void SetClientIdentity(Display* display, ::Window window) {
  // XClassHint takes non-const pointers, hence a copy that lives until XSetClassHint has read it.
  std::string instance = kProgramName;
  XClassHint class_hint{instance.data(), const_cast<char*>(ProgramClass())};
  XSetClassHint(display, window, &class_hint);
  SetTextProperty(display, window, "WM_CLIENT_MACHINE", "STRING", HostName());
  // Xlib reads a format-32 item as a long, so passing a 4-byte pid_t would make it read past the
  // end on 64-bit systems.
  const long pid = getpid();
  XChangeProperty(display, window, XAtom("_NET_WM_PID"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&pid), 1);
  // With this protocol the window manager asks the window to close by a message instead of cutting
  // off the client.
  Atom delete_window = XAtom("WM_DELETE_WINDOW");
  XSetWMProtocols(display, window, &delete_window, 1);
  XWMHints hints{};
  hints.flags = InputHint | StateHint;
  hints.input = True;
  hints.initial_state = NormalState;
  XSetWMHints(display, window, &hints);
}

void SetWindowIcon(Display* display, ::Window window, int width, int height,
                   const std::vector<std::uint32_t>& pixels) {
  // The layout is width, height, then the pixels row by row, so a 2x2 icon makes 6 items. The
  // caller must pass width * height pixels, since the count is not compared with the size.
  std::vector<long> data;
  data.reserve(pixels.size() + 2);
  data.push_back(width);
  data.push_back(height);
  for (std::uint32_t pixel : pixels)
    data.push_back(static_cast<long>(pixel));
  XChangeProperty(display, window, XAtom("_NET_WM_ICON"), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(data.data()),
                  static_cast<int>(data.size()));
}

void SetPlacementHints(Display* display, ::Window window, int x, int y, int width, int height) {
  XSizeHints hints{};
  // The flags say which fields count. The US flags present the place and size as the user's
  // choice, which window managers tend to respect more than a program's. This only writes the
  // hints and does not move the window.
  hints.flags = USPosition | PPosition | USSize | PSize | PWinGravity;
  hints.x = x;
  hints.y = y;
  hints.width = width;
  hints.height = height;
  hints.win_gravity = NorthWestGravity;
  XSetWMNormalHints(display, window, &hints);
}

void SetFixedPlacementHints(Display* display, ::Window window, int x, int y, int width,
                            int height) {
  XSizeHints hints{};
  hints.flags = USPosition | PPosition | PSize | PMinSize | PMaxSize;
  hints.x = x;
  hints.y = y;
  // Equal minimum and maximum sizes are what tell the window manager that the window cannot be
  // resized.
  hints.width = hints.min_width = hints.max_width = width;
  hints.height = hints.min_height = hints.max_height = height;
  XSetWMNormalHints(display, window, &hints);
}

void SetTransientFor(Display* display, ::Window window, ::Window owner) {
  XSetTransientForHint(display, window, owner);
}

void SetWindowType(Display* display, ::Window window, const char* type) {
  const Atom atom = XAtom(type);
  XChangeProperty(display, window, XAtom("_NET_WM_WINDOW_TYPE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atom), 1);
}

void SetInitialWindowState(Display* display, ::Window window, const char* state) {
  const Atom atom = XAtom(state);
  // Replaces any states already there. Once the window is mapped the window manager looks after
  // this property, and changes are asked of it by client message.
  XChangeProperty(display, window, XAtom("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&atom), 1);
}

void SetMoveAndCloseOnly(Display* display, ::Window window) {
  enum : long { kFunctionsAndDecorations = 3, kMove = 4, kClose = 32, kBorderTitleMenu = 26 };
  // The first item, 3, marks the next two as valid: functions 4 | 32 = 36, and decorations 26 = 2
  // + 8 + 16 for border, title and menu. The last two items are not flagged and stay 0.
  const long hints[5] = {kFunctionsAndDecorations, kMove | kClose, kBorderTitleMenu, 0, 0};
  const Atom motif_hints = XAtom("_MOTIF_WM_HINTS");
  XChangeProperty(display, window, motif_hints, motif_hints, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(hints), 5);
}

void SetUtf8Property(Display* display, ::Window window, const char* property,
                     const std::string& value) {
  SetTextProperty(display, window, property, "UTF8_STRING", value);
}

bool WindowManagerRunning(Display* display) {
  // Window managers that follow EWMH keep this property on the root window, naming a window of
  // their own.
  const PropertyData check(display, DefaultRootWindow(display), XAtom("_NET_SUPPORTING_WM_CHECK"),
                           XA_WINDOW);
  return check.Count() > 0;
}

PropertyValues ReadProperty32(Display* display, ::Window window, Atom property, Atom type) {
  const PropertyData data(display, window, property, type);
  // Type and format are kept even when there are no values, so a caller can tell an absent
  // property (None and 0) from one of another type or format. Items past PropertyData's default of
  // 1024 are not read.
  PropertyValues read{data.Type(), data.Format(), {}};
  for (unsigned long i = 0; i < data.Count(); ++i)
    read.values.push_back(data.At(i));
  return read;
}

void SetCardinalProperty(Display* display, ::Window window, const char* property, long value) {
  XChangeProperty(display, window, XAtom(property), XA_CARDINAL, 32, PropModeReplace,
                  reinterpret_cast<const unsigned char*>(&value), 1);
}

bool ReadMinimized(Display* display, ::Window window) {
  // WM_STATE uses its own name as its type, and its first item is the state.
  const Atom wm_state = XAtom("WM_STATE");
  const PropertyData state(display, window, wm_state, wm_state);
  if (state.Count() > 0 && state.At(0) == IconicState)
    return true;
  // Reached also when WM_STATE is present but not iconic, so either property alone is enough to
  // count as minimized.
  const PropertyData net_state(display, window, XAtom("_NET_WM_STATE"), XA_ATOM);
  const auto hidden = static_cast<long>(XAtom("_NET_WM_STATE_HIDDEN"));
  for (unsigned long i = 0; i < net_state.Count(); ++i) {
    if (net_state.At(i) == hidden)
      return true;
  }
  return false;
}

::Window TopLevelAncestor(Display* display, ::Window window) {
  ::Window current = window;
  // Climbs one parent at a time until the next one up is the root. For a client inside a frame,
  // the first round moves to the frame and the second, finding the root above it, returns the
  // frame.
  while (true) {
    ::Window root = None;
    ::Window parent = None;
    ::Window* children = nullptr;
    unsigned int count = 0;
    // If the query fails, for instance because the window has gone, the last window reached is the
    // answer.
    if (XQueryTree(display, current, &root, &parent, &children, &count) == 0)
      return current;
    if (children != nullptr)
      XFree(children);
    // The parent is None only when the climb started at the root itself.
    if (parent == root || parent == None)
      return current;
    current = parent;
  }
}

}  // namespace platform
