#include "platform/x11/x_connection.h"

#include <X11/extensions/Xrender.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/core/program_name.h"
#include "platform/x11/x_errors.h"
#include "platform/x11/x_event_source.h"

namespace platform {
namespace {

Display* g_display = nullptr;
std::unique_ptr<XEventSource> g_source;

std::unordered_map<std::string, Atom>& AtomCache() {
  static std::unordered_map<std::string, Atom> cache;
  return cache;
}

// The atoms the program's windows and screen drawing ask for, interned
// together as the connection opens: one round trip for all of them rather
// than one each while the first window is being made. Xlib keeps them too,
// so its own helpers (the protocols, the window manager's hints) find them.
constexpr const char* kKnownAtoms[] = {
    "STRING",
    "UTF8_STRING",
    "WM_NAME",
    "WM_ICON_NAME",
    "WM_CLIENT_MACHINE",
    "WM_PROTOCOLS",
    "WM_DELETE_WINDOW",
    "WM_STATE",
    "_NET_WM_NAME",
    "_NET_WM_ICON_NAME",
    "_NET_WM_PID",
    "_NET_WM_ICON",
    "_NET_WM_STATE",
    "_NET_WM_STATE_HIDDEN",
    "_NET_WM_WINDOW_TYPE",
    "_NET_SUPPORTING_WM_CHECK",
    "_NET_REQUEST_FRAME_EXTENTS",
    "_NET_FRAME_EXTENTS",
};

void InternKnownAtoms(Display* display) {
  std::vector<std::string> names(std::begin(kKnownAtoms), std::end(kKnownAtoms));
  names.push_back("_NET_WM_CM_S" + std::to_string(DefaultScreen(display)));
  names.push_back(ProgramAtomName("PAINTED"));
  std::vector<char*> pointers;
  pointers.reserve(names.size());
  for (std::string& name : names)
    pointers.push_back(name.data());
  std::vector<Atom> atoms(names.size(), None);
  XInternAtoms(display, pointers.data(), static_cast<int>(pointers.size()), False, atoms.data());
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (atoms[i] != None)
      AtomCache().emplace(std::move(names[i]), atoms[i]);
  }
}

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

// The windows' colours are pixel values worked out from red, green and blue,
// and the pulse is blended over the screen: on a screen whose pixels index a
// colormap neither can be shown, so the program says so and ends before any
// window shows.
void RequireTrueColourScreen(Display* display) {
  const int screen = DefaultScreen(display);
  const int visual_class = DefaultVisual(display, screen)->c_class;
  if (visual_class == TrueColor || visual_class == DirectColor)
    return;
  std::fprintf(stderr, "%s: the screen is %d-bit %s; %s needs a TrueColor or DirectColor screen\n",
               kProgramName, DefaultDepth(display, screen), VisualClassName(visual_class),
               kProgramName);
  std::exit(1);
}

std::string CannotOpenDisplayReason() {
  const char* name = XDisplayName(nullptr);
  if (name == nullptr || *name == '\0')
    return "cannot open display (DISPLAY is not set)";
  return std::string("cannot open display \"") + name + "\"";
}

}  // namespace

std::optional<std::string> OpenXDisplay() {
  if (g_display != nullptr)
    return std::nullopt;
  InstallXErrorHandlers();
  g_display = XOpenDisplay(nullptr);
  if (g_display == nullptr)
    return CannotOpenDisplayReason();
  RequireTrueColourScreen(g_display);
  // Xlib runs the close hooks newest first. Xft's hook frees its fonts
  // through Render, so Render's record of the connection must come first
  // and go last; made the other way round, Xft recreates it while the
  // connection closes, and a later connection at the same address inherits
  // its stale opcodes.
  int event_base = 0;
  int error_base = 0;
  XRenderQueryExtension(g_display, &event_base, &error_base);
  InternKnownAtoms(g_display);
  g_source = std::make_unique<XEventSource>(g_display);
  return std::nullopt;
}

Display* XDisplay() {
  if (g_display == nullptr) {
    if (const auto reason = OpenXDisplay()) {
      std::fprintf(stderr, "%s: %s\n", kProgramName, reason->c_str());
      std::exit(1);
    }
  }
  return g_display;
}

int XScreen() {
  return DefaultScreen(XDisplay());
}

::Window XRoot() {
  return RootWindow(XDisplay(), XScreen());
}

Atom XAtom(const char* name) {
  auto [it, inserted] = AtomCache().try_emplace(name, None);
  if (inserted)
    it->second = XInternAtom(XDisplay(), name, False);
  return it->second;
}

void CloseXDisplay() {
  if (g_display != nullptr) {
    g_source.reset();
    XCloseDisplay(g_display);
    g_display = nullptr;
    AtomCache().clear();
  }
}

}  // namespace platform
