#pragma once

// sway's tree of windows, as `swaymsg -t get_tree` prints it: where its IPC
// socket is, the tree itself, and the views in it.

#include <string>
#include <vector>

#include "tests/support/wayland_desktop.h"

namespace testsupport {

// The IPC socket sway made in its runtime folder. Throws std::runtime_error
// when there is none.
std::string SwayIpcSocket(const std::string& runtime_dir);

// What `swaymsg -t get_tree` prints for the sway of that runtime folder.
// Throws std::runtime_error when swaymsg fails.
std::string SwayTree(const std::string& runtime_dir);

// One of sway's views: its title and app_id (empty where null), its
// container's "rect" on the screen, its "window_rect" within that
// container, and the content where the two together put it.
struct SwayView {
  std::string title;
  std::string app_id;
  WindowArea content;
  WindowArea container;
  WindowArea window_rect;
};

// Every view in the tree, in the tree's order.
std::vector<SwayView> SwayViews(const std::string& tree);

}  // namespace testsupport
