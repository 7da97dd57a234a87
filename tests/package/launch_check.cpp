// Starts an installed hoverpulse on a private X server with a window manager,
// waits for its window to show, then closes it as the user would; then the
// same natively on a Wayland desktop with no X server (sway).
//
//   launch_check PROGRAM WM_CLASS APP_ID MODULE
//
// Exits 0 when the window "Form1" showed with the class WM_CLASS, the
// Wayland window with the app_id APP_ID, natively through the module MODULE,
// and the program ended cleanly each time; otherwise says what went wrong
// and exits 1.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;

// The class is the second of the two strings in WM_CLASS; the first, the instance name, is not
// checked. Xlib allocates both, so both are freed, after the class has been copied. A window
// without the property gives an empty string.
std::string ClassOf(Display* display, ::Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0)
    return {};
  std::string name = hint.res_class ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return name;
}

// IsViewable asks more than being mapped: every ancestor must be mapped too, including a frame the
// window manager has put around the window.
bool Viewable(Display* display, ::Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// Returns an empty string on success and otherwise the reason, as do the checks below. Anything on
// standard error counts as a failure, even with exit status 0.
std::string EndedCleanly(testsupport::ChildProcess& child) {
  const auto status = child.Wait(testsupport::kExitBound);
  if (!status)
    return "it did not exit once its window was closed";
  if (!status->exited || status->code != 0)
    return "it ended with " + std::string(status->exited ? "status " : "signal ") +
           std::to_string(status->code);
  if (!child.Stderr().empty())
    return "it said: " + child.Stderr();
  return {};
}

// Tells whether the running process has `file` mapped, from the list the kernel keeps under /proc.
// That list shows resolved paths, so links in `file` are resolved first; canonical throws if the
// file does not exist, and main reports that.
bool Maps(pid_t pid, const std::string& file) {
  std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
  const std::string wanted = std::filesystem::canonical(file).string();
  for (std::string line; std::getline(maps, line);) {
    // The space before the path makes the whole path match, not just its tail: a line ending in "
    // /opt/usr/lib/m.so" does not match "/usr/lib/m.so".
    if (line.ends_with(" " + wanted))
      return true;
  }
  return false;
}

std::string CheckX11(const std::string& program, const std::string& wm_class,
                     const std::string& module) {
  testsupport::XSession session;
  testsupport::ChildProcess child({program}, {{"DISPLAY", session.DisplayName()}});
  Display* display = session.Connection();
  const auto window = testsupport::FindWindowByName(display, "Form1", 15s);
  if (!window)
    return "its window did not appear; it said: " + child.Stderr();
  if (!testsupport::WaitUntil([&] { return Viewable(display, *window); }, 5s))
    return "its window appeared but never showed";
  if (const std::string found = ClassOf(display, *window); found != wm_class)
    return "its window has the class \"" + found + "\", not \"" + wm_class + "\"";

  // Asked while the program still runs, since its mappings go when it exits. On X11 the module
  // must stay unloaded.
  if (Maps(child.Pid(), module))
    return "it loaded its Wayland module on X11";
  testsupport::SendDeleteWindow(display, *window);
  return EndedCleanly(child);
}

std::string CheckWayland(const std::string& program, const std::string& app_id,
                         const std::string& module) {
  // A missing desktop is a failure here, not a reason to skip: the check cannot vouch for Wayland
  // without it.
  if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kSway))
    return "the Wayland desktop needs " + *missing;
  const auto desktop = testsupport::StartWaylandDesktop(testsupport::Wayland::kSway, 1024, 768, {},
                                                        {.xwayland = false});
  const auto environment = desktop->WaylandClientEnvironment();
  testsupport::ChildProcess child({program}, environment.set, environment.unset);
  // The window is looked for by its app_id, so a window with the wrong one is reported as not
  // having appeared.
  if (!testsupport::WaitUntil([&] { return desktop->FindWindow(app_id).has_value(); }, 15s))
    return "its window did not appear on Wayland; it said: " + child.Stderr();
  if (!Maps(child.Pid(), module))
    return "it did not run on Wayland through " + module;
  // In sway, kill asks the window to close and does not signal its process, so the program must
  // still end by itself with status 0.
  desktop->RunCommand("[app_id=" + app_id + "] kill");
  return EndedCleanly(child);
}

std::string Check(const std::string& program, const std::string& wm_class,
                  const std::string& app_id, const std::string& module) {
  // The first failure is the one reported; Wayland is tried only once X11 has passed.
  if (std::string failure = CheckX11(program, wm_class, module); !failure.empty())
    return failure;
  return CheckWayland(program, app_id, module);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: launch_check PROGRAM WM_CLASS APP_ID MODULE\n");
    // Wrong usage has a status of its own, apart from the 1 of a failed check.
    return 2;
  }
  try {
    const std::string failure = Check(argv[1], argv[2], argv[3], argv[4]);
    if (failure.empty())
      return 0;
    std::fprintf(stderr, "launch_check: %s: %s\n", argv[1], failure.c_str());
  } catch (const std::exception& error) {
    // A desktop or program that could not be started, or a module path that does not exist, may
    // arrive as an exception; it is printed and ends in status 1 like any failed check.
    std::fprintf(stderr, "launch_check: %s\n", error.what());
  }
  return 1;
}
