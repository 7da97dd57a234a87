#pragma once

// A private X server (Xvfb), optionally with a window manager (openbox), for
// tests that need a real display. Everything it starts stops with it.

#include <X11/Xlib.h>
#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/image.h"
#include "tests/support/process_group.h"
#include "tests/support/wayland_desktop.h"

namespace testsupport {

using namespace std::chrono_literals;

struct XSessionOptions {
  int width = 1280;
  int height = 1024;
  int dpi = 96;
  // Bits per pixel of the screen (8 gives a PseudoColor screen).
  int depth = 24;
  bool window_manager = true;
  // Its command line, when not openbox; started with a private home and
  // configuration folder.
  std::vector<std::string> window_manager_command = {};
  // A compositing manager, started after the window manager: by default
  // xcompmgr's plain compositing (no shadows, no fades).
  bool compositor = false;
  // Its command line instead, when not empty.
  std::vector<std::string> compositor_command = {};
  // Instead of Xvfb, a rootless Xwayland on a private headless Wayland
  // compositor (weston), as a Wayland desktop runs X programs; with no X
  // window manager, nobody owns the compositor selection.
  bool xwayland = false;
  // A whole Wayland desktop instead: its compositor manages the windows,
  // moves the pointer and takes the pictures; no X window manager.
  Wayland wayland = Wayland::kNone;
};

// Whether `program` can be found on PATH.
bool Installed(const std::string& program);

class XSession {
 public:
  explicit XSession(const XSessionOptions& options = {});
  ~XSession();
  XSession(const XSession&) = delete;
  XSession& operator=(const XSession&) = delete;

  const std::string& DisplayName() const { return display_name_; }
  // The entry ("NAME=value") in the environment of every program this
  // session starts, and of no other session's: a display number is reused
  // once its server has gone.
  std::string MarkerEntry() const;
  // Points DISPLAY at this server, for code that opens its own connection.
  void ExportDisplay() const;
  // What a program started on this display needs in its environment.
  std::vector<std::pair<std::string, std::string>> ClientEnvironment() const;
  bool OnWayland() const { return desktop_ != nullptr; }
  // The Wayland desktop's own move, where it does not follow a window's
  // requests; false where those do.
  bool MoveWindowsOfClass(const std::string& wm_class, int x, int y);
  // One of the Wayland desktop's own commands; false where it takes none.
  bool RunDesktopCommand(const std::string& command);
  // The test's own connection; the program under test uses another.
  Display* Connection() const { return display_; }
  ::Window Root() const;
  bool HasWindowManager() const { return window_manager_.has_value(); }
  const XSessionOptions& Options() const { return options_; }

  void MovePointer(int x, int y);
  void PressButton(unsigned button);
  void ReleaseButton(unsigned button);
  void Click(unsigned button);
  void TapKey(unsigned long keysym);

  Image Capture(int x, int y, int width, int height) const;

  // Ends the X server abruptly, as a crash would.
  void KillServer();
  void StopWindowManager();

  // Start and stop the compositing manager; each returns once the selection
  // _NET_WM_CM_S0 has gained or lost its owner. Starting it twice, or
  // stopping it when none runs, does nothing.
  void StartCompositor();
  void StopCompositor();
  bool HasCompositor() const { return compositor_pid_ > 0; }

 private:
  void StartServer();
  std::vector<std::string> ServerCommand(int report_fd) const;
  Environment ServerEnvironment() const;
  void StartWaylandDesktop();
  void StartWayland();
  void StartWindowManager();
  void WaitForWindowManager();
  bool FramesAProbeWindow();
  bool CompositorSelectionOwned() const;

  XSessionOptions options_;
  pid_t server_pid_ = -1;
  std::optional<ProcessGroup> window_manager_;
  pid_t compositor_pid_ = -1;
  pid_t wayland_pid_ = -1;
  std::unique_ptr<WaylandDesktop> desktop_;
  std::string runtime_dir_;
  std::string display_name_;
  std::string wm_config_dir_;
  std::string marker_;
  Display* display_ = nullptr;
};

// Polls `condition` every few milliseconds until it holds or `timeout` passes.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll_every = 5ms);

// The client window (the one carrying WM_NAME) titled `name`, searched under
// the root and one level of window-manager frames.
std::optional<::Window> FindWindowByName(Display* display, const std::string& name,
                                         std::chrono::milliseconds timeout = 5s);

// Outer frame rectangle of a client window on screen (its frame when managed).
struct ScreenRect {
  int x = 0, y = 0, width = 0, height = 0;
};
ScreenRect ClientAreaOnScreen(Display* display, ::Window window);

// Asks a client to close its window, as the window manager's close button does.
void SendDeleteWindow(Display* display, ::Window window);

// Ask the window manager, as a pager would, to move a client's frame to
// (x, y) or to give the client window itself a new size.
void RequestFrameMove(Display* display, ::Window client, int x, int y);
void RequestClientResize(Display* display, ::Window client, int width, int height);

// While it lives, the protocol errors of `display`'s requests are ignored:
// a window may go between finding it and asking about it. It waits for the
// server's answers to what was sent before it, and to what was sent in it.
class IgnoredXErrors {
 public:
  explicit IgnoredXErrors(Display* display);
  ~IgnoredXErrors();
  IgnoredXErrors(const IgnoredXErrors&) = delete;
  IgnoredXErrors& operator=(const IgnoredXErrors&) = delete;

 private:
  Display* display_;
  XErrorHandler previous_;
};

// A top-level window (a child of the root) whose WM_CLASS holds these two
// strings.
std::optional<::Window> FindTopLevelByClass(Display* display, const std::string& instance,
                                            const std::string& class_name);

// Whether the window and all its ancestors are mapped.
bool Viewable(Display* display, ::Window window);

// Fills the window's top-left width x height pixels with black from
// `display`'s connection; the caller syncs when it needs the result.
void PaintBlack(Display* display, ::Window window, int width, int height);

// What of a window the screen can show: its bounding shape, in screen
// coordinates, while it is mapped; nothing while it is not.
std::vector<ScreenRect> ShownRegion(Display* display, ::Window window);
long Area(const std::vector<ScreenRect>& region);

std::optional<std::string> ReadStringProperty(Display* display, ::Window window,
                                              const char* property);
std::vector<long> ReadCardinalProperty(Display* display, ::Window window, const char* property);

}  // namespace testsupport
