#pragma once

// A headless Wayland session whose compositor runs X programs on its own
// Xwayland, as GNOME, KDE, sway and weston do. It moves its own pointer and
// takes its own pictures of the screen: Xwayland's root window holds
// nothing a user sees.

#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "tests/support/image.h"

namespace testsupport {

enum class Wayland { kNone, kSway, kWeston, kGnomeShell, kKWin };

class WaylandDesktop {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  virtual ~WaylandDesktop() = default;

  // The display an X client connects to, once its Xwayland accepts clients,
  // and whatever else such a client needs in its environment (XAUTHORITY).
  virtual std::string XDisplayName() const = 0;
  virtual Environment XClientEnvironment() const { return {}; }

  // Rests the compositor's pointer at (x, y) of the screen, so that X
  // clients see it there; returns once Xwayland has it.
  virtual void MovePointer(int x, int y) = 0;
  // What the compositor shows there, pointer left out.
  virtual Image Capture(int x, int y, int width, int height) = 0;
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
                                                    const WaylandDesktop::Environment& marks = {});

// One per desktop, each in its own file.
std::unique_ptr<WaylandDesktop> StartSwayDesktop(int width, int height,
                                                 const WaylandDesktop::Environment& marks = {});
std::unique_ptr<WaylandDesktop> StartWestonDesktop(int width, int height,
                                                   const WaylandDesktop::Environment& marks = {});
std::unique_ptr<WaylandDesktop> StartGnomeShellDesktop(
    int width, int height, const WaylandDesktop::Environment& marks = {});
std::unique_ptr<WaylandDesktop> StartKWinDesktop(int width, int height,
                                                 const WaylandDesktop::Environment& marks = {});
std::optional<std::string> MissingForSway();
std::optional<std::string> MissingForWeston();
std::optional<std::string> MissingForGnomeShell();
std::optional<std::string> MissingForKWin();

}  // namespace testsupport
