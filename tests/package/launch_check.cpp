// Starts an installed hoverpulse on a private X server with a window manager,
// waits for its window to show, then closes it as the user would.
//
//   launch_check PROGRAM WM_CLASS
//
// Exits 0 when the window "Form1" showed with the class WM_CLASS and the
// program then ended cleanly; otherwise says what went wrong and exits 1.

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <exception>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace {

using namespace std::chrono_literals;

std::string ClassOf(Display* display, ::Window window) {
  XClassHint hint{};
  if (XGetClassHint(display, window, &hint) == 0)
    return {};
  std::string name = hint.res_class ? hint.res_class : "";
  XFree(hint.res_name);
  XFree(hint.res_class);
  return name;
}

bool Viewable(Display* display, ::Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

std::string Check(const std::string& program, const std::string& wm_class) {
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

  testsupport::SendDeleteWindow(display, *window);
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

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: launch_check PROGRAM WM_CLASS\n");
    return 2;
  }
  try {
    const std::string failure = Check(argv[1], argv[2]);
    if (failure.empty())
      return 0;
    std::fprintf(stderr, "launch_check: %s: %s\n", argv[1], failure.c_str());
  } catch (const std::exception& error) {
    std::fprintf(stderr, "launch_check: %s\n", error.what());
  }
  return 1;
}
