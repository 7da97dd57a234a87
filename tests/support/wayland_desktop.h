#pragma once

// A headless Wayland session whose compositor runs X programs on its own
// Xwayland, as GNOME, KDE, sway and weston do, or, started without one,
// only native Wayland clients. It moves its own pointer and takes its own
// pictures of the screen: Xwayland's root window holds nothing a user sees.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/image.h"

namespace testsupport {

enum class Wayland { kNone, kSway, kWeston, kGnomeShell, kKWin };

struct WaylandDesktopOptions {
  // false: the compositor starts no Xwayland at all, and only native
  // Wayland clients run on it.
  bool xwayland = true;
};

// Where a window's content lies on the screen.
struct WindowArea {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const WindowArea&) const = default;
};

class WaylandDesktop {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  virtual ~WaylandDesktop() = default;

  // What a native Wayland client's environment sets (WAYLAND_DISPLAY, as
  // an absolute path, and XDG_RUNTIME_DIR) and takes out (DISPLAY and the
  // like, so that nothing falls back to X), as ChildProcess takes them.
  struct ClientEnvironment {
    Environment set;
    std::vector<std::string> unset;
  };

  // The display an X client connects to, once its Xwayland accepts clients,
  // and whatever else such a client needs in its environment (XAUTHORITY).
  // Throws std::logic_error on a desktop started without Xwayland.
  virtual std::string XDisplayName() const = 0;
  virtual Environment XClientEnvironment() const { return {}; }
  virtual ClientEnvironment WaylandClientEnvironment() const = 0;

  // Where the content of a native toplevel with that app_id (its main
  // surface's buffer, no decorations) lies on the screen once it is
  // mapped; nullopt while it is not, and always on a desktop that cannot
  // say (then a capture is searched instead).
  virtual std::optional<WindowArea> FindWindow(const std::string& /*app_id*/) {
    return std::nullopt;
  }

  // Rests the compositor's pointer at (x, y) of the screen, so that
  // clients see it there; with Xwayland, returns once Xwayland has it.
  // Throws std::runtime_error where the desktop has no pointer to move
  // (MovesPointer() false).
  virtual void MovePointer(int x, int y) = 0;
  virtual bool MovesPointer() const { return true; }
  // What the compositor shows there, pointer left out.
  virtual Image Capture(int x, int y, int width, int height) = 0;
  // The same logical area as the output's own pixels, in the output's
  // device coordinates (scale times the logical ones); nullopt where the
  // desktop cannot copy them.
  virtual std::optional<Image> CaptureDevicePixels(int /*x*/, int /*y*/, int /*width*/,
                                                   int /*height*/) {
    return std::nullopt;
  }
  // Moves the windows of an X class, as a user dragging them would, where
  // the compositor does not follow the window's own requests; false where
  // it does.
  virtual bool MoveWindowsOfClass(const std::string& /*wm_class*/, int /*x*/, int /*y*/) {
    return false;
  }
  // Runs one of the desktop's own commands, as its user would from a
  // terminal (a monitor added, resized or removed); false where the
  // desktop takes none. Throws when the desktop refuses it.
  virtual bool RunCommand(const std::string& /*command*/) { return false; }
};

// The first program the desktop needs that is not installed, if any.
std::optional<std::string> MissingFor(Wayland desktop);

// Starts it at the given screen size; throws std::runtime_error, saying
// why, when it cannot. The programs it starts (the compositor, its buses)
// carry `marks` in their environment, so that what a session leaves running
// can be found.
std::unique_ptr<WaylandDesktop> StartWaylandDesktop(Wayland desktop, int width, int height,
                                                    const WaylandDesktop::Environment& marks = {},
                                                    const WaylandDesktopOptions& options = {});

// One per desktop, each in its own file.
std::unique_ptr<WaylandDesktop> StartSwayDesktop(int width, int height,
                                                 const WaylandDesktop::Environment& marks = {},
                                                 const WaylandDesktopOptions& options = {});
std::unique_ptr<WaylandDesktop> StartWestonDesktop(int width, int height,
                                                   const WaylandDesktop::Environment& marks = {},
                                                   const WaylandDesktopOptions& options = {});
std::unique_ptr<WaylandDesktop> StartGnomeShellDesktop(
    int width, int height, const WaylandDesktop::Environment& marks = {},
    const WaylandDesktopOptions& options = {});
std::unique_ptr<WaylandDesktop> StartKWinDesktop(int width, int height,
                                                 const WaylandDesktop::Environment& marks = {},
                                                 const WaylandDesktopOptions& options = {});
std::optional<std::string> MissingForSway();
std::optional<std::string> MissingForWeston();
std::optional<std::string> MissingForGnomeShell();
std::optional<std::string> MissingForKWin();

// The environment of a native client of the compositor whose socket is
// `socket` (an absolute path) in `runtime_dir`.
WaylandDesktop::ClientEnvironment NativeClientEnvironment(const std::string& socket,
                                                          const std::string& runtime_dir);

}  // namespace testsupport
