#pragma once

// The desktops the pulse is watched on: a plain one, where the pulse is drawn
// on the root window, and others with a compositing manager, where it goes
// onto an overlay window: plain compositing, picom's two backends, picom
// with shadows and fades for every window (no rule leaves the overlay out),
// two window managers that composite themselves, and Wayland sessions.

// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/support/x_session.h"

namespace e2e {

struct Desktop {
  const char* name;
  std::vector<std::string> compositor;  // empty: none, or the window manager's own
  // Empty: openbox. Otherwise the program that must be installed, then the
  // command line.
  std::vector<std::string> window_manager = {};
  // A Wayland session instead, running the program on its Xwayland.
  testsupport::Wayland wayland = testsupport::Wayland::kNone;
  // Set where the test has no way to move a window, or to resize one: why not.
  const char* cannot_move = nullptr;
  const char* cannot_resize = nullptr;
  // Set where the test cannot watch the spot a minimised window leaves:
  // why not.
  const char* cannot_watch_minimised = nullptr;
  // Set where what the desktop shows behind a minimised window is too dark
  // for the faintest outline to show there: why. The test then puts a plain
  // white desktop window of its own under the form.
  const char* dark_background = nullptr;
};

inline const Desktop kDesktops[] = {
    {.name = "Plain", .compositor = {}},
    {.name = "Composited", .compositor = {"xcompmgr", "-n"}},
    {.name = "PicomXrender",
     .compositor = {"picom", "--config", "/dev/null", "--backend", "xrender"}},
    {.name = "PicomGlx", .compositor = {"picom", "--config", "/dev/null", "--backend", "glx"}},
    {.name = "PicomShadowsFades", .compositor = {"picom", "--config", "/dev/null", "-c", "-f"}},
    // GNOME's window manager and compositing manager in one, with a frame
    // unlike openbox's (a 37-pixel title bar and no sides), on a session bus
    // of its own.
    {.name = "Mutter",
     .compositor = {},
     .window_manager = {"mutter", "dbus-run-session", "--", "mutter", "--x11", "--replace"},
     .cannot_watch_minimised = "mutter's minimise animation can leave the window's shadow "
                               "standing still over several captures, and nothing tells when "
                               "it has ended"},
    // KDE's, compositing with OpenGL in software; without the Breeze
    // decoration package its windows have no frame at all.
    {.name = "KWinX11",
     .compositor = {},
     .window_manager = {"kwin_x11", "dbus-run-session", "--", "kwin_x11", "--replace"},
     .dark_background = "kwin paints a black background of its own"},
    // Wayland sessions: the compositor shows X windows itself, and nobody
    // owns the X compositing selection.
    // sway floats the program's window (a user's for_window rule in the
    // desktop's configuration), so that it keeps its size and place.
    {.name = "Sway",
     .compositor = {},
     .wayland = testsupport::Wayland::kSway,
     .cannot_watch_minimised =
         "sway has no minimised state: an X window asked to iconify stays shown"},
    // Headless weston has no pointer to drag a window with, and it moves
    // windows only as the user drags them.
    {.name = "Weston",
     .compositor = {},
     .wayland = testsupport::Wayland::kWeston,
     .cannot_move = "weston moves no window on request, only as the user drags it",
     .cannot_resize = "weston resizes no window on request, only as the user drags its edge",
     .cannot_watch_minimised = "weston leaves an X window asked to iconify mapped and shown"},
    // GNOME Shell draws its own frame on X windows: a 37-pixel title bar and
    // no sides.
    {.name = "GnomeShell", .compositor = {}, .wayland = testsupport::Wayland::kGnomeShell},
    // KDE's Wayland session, compositing with OpenGL in software, with no
    // frame on X windows.
    {.name = "KWinWayland",
     .compositor = {},
     .wayland = testsupport::Wayland::kKWin,
     .dark_background = "kwin paints a black background of its own"},
};

inline void PrintTo(const Desktop& desktop, std::ostream* out) {
  *out << desktop.name;
}

inline bool Composited(const Desktop& desktop) {
  return !desktop.compositor.empty() || !desktop.window_manager.empty() ||
         desktop.wayland != testsupport::Wayland::kNone;
}

// What the desktop needs that is not installed, if anything.
inline std::optional<std::string> Missing(const Desktop& desktop) {
  if (auto missing = testsupport::MissingFor(desktop.wayland))
    return missing;
  for (const auto* command : {&desktop.compositor, &desktop.window_manager}) {
    if (!command->empty() && !testsupport::Installed(command->front()))
      return command->front();
  }
  return std::nullopt;
}

inline testsupport::XSessionOptions On(const Desktop& desktop) {
  testsupport::XSessionOptions options;
  options.wayland = desktop.wayland;
  options.window_manager = desktop.wayland == testsupport::Wayland::kNone;
  options.compositor = !desktop.compositor.empty();
  options.compositor_command = desktop.compositor;
  if (!desktop.window_manager.empty()) {
    options.window_manager_command.assign(desktop.window_manager.begin() + 1,
                                          desktop.window_manager.end());
  }
  return options;
}

// Names a test instance after its desktop.
inline std::string DesktopName(const testing::TestParamInfo<Desktop>& info) {
  return info.param.name;
}

}  // namespace e2e
