#pragma once

// The test process as a native Wayland client of a headless sway with no
// Xwayland: what the Wayland windows' tests start from.

#include <memory>
#include <string>

#include "tests/support/wayland_desktop.h"

namespace uitest {

class NativeSway {
 public:
  // Starts the desktop, takes its client environment into this process and
  // connects the program's platform to it as the active window system.
  // Throws std::runtime_error when it cannot.
  NativeSway(int width, int height);
  // Disconnects and makes X11 the active window system again.
  ~NativeSway();
  NativeSway(const NativeSway&) = delete;
  NativeSway& operator=(const NativeSway&) = delete;

  testsupport::WaylandDesktop& Desktop() { return *desktop_; }
  // What `swaymsg -t get_tree` prints.
  std::string Tree() const;

 private:
  std::unique_ptr<testsupport::WaylandDesktop> desktop_;
  std::string runtime_dir_;
};

}  // namespace uitest
