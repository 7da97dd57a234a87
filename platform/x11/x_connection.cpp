#include "platform/x11/x_connection.h"

#include <X11/extensions/Xrender.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>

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

[[noreturn]] void CannotOpenDisplay() {
  const char* name = XDisplayName(nullptr);
  if (name == nullptr || *name == '\0') {
    std::fprintf(stderr, "hoverpulse: cannot open display (DISPLAY is not set)\n");
  } else {
    std::fprintf(stderr, "hoverpulse: cannot open display \"%s\"\n", name);
  }
  std::exit(1);
}

}  // namespace

Display* XDisplay() {
  if (g_display == nullptr) {
    InstallXErrorHandlers();
    g_display = XOpenDisplay(nullptr);
    if (g_display == nullptr)
      CannotOpenDisplay();
    // Xlib runs the close hooks newest first. Xft's hook frees its fonts
    // through Render, so Render's record of the connection must come first
    // and go last; made the other way round, Xft recreates it while the
    // connection closes, and a later connection at the same address inherits
    // its stale opcodes.
    int event_base = 0;
    int error_base = 0;
    XRenderQueryExtension(g_display, &event_base, &error_base);
    g_source = std::make_unique<XEventSource>(g_display);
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
