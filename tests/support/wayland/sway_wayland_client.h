#pragma once

// The test's own Wayland client of a wlroots compositor: a virtual pointer
// (headless sway has no input device, so without one Xwayland never sees a
// pointer) and copies of what the output shows.

#include <chrono>
#include <memory>
#include <string>

#include "tests/support/image.h"

namespace testsupport {

class SwayWaylandClient {
 public:
  // `socket`: the compositor's socket, as an absolute path. Its outputs
  // may be several, and may come, go and change size while it runs.
  explicit SwayWaylandClient(const std::string& socket);
  ~SwayWaylandClient();
  SwayWaylandClient(const SwayWaylandClient&) = delete;
  SwayWaylandClient& operator=(const SwayWaylandClient&) = delete;

  // Moves the compositor's pointer to (x, y) of the screen its outputs make
  // up; returns once the compositor has taken the request in.
  void MovePointer(int x, int y);
  // The next frame there of the output that holds the whole area; it shows
  // the software cursor. On a scaled output, one of the output's pixels for
  // each logical one.
  Image Capture(int x, int y, int width, int height);
  // The same area as the output's own pixels, in its device coordinates.
  Image CaptureDevicePixels(int x, int y, int width, int height);

  // The connection and what it has bound, known only where it is made.
  struct Connection;

 private:
  struct DeviceCopy {
    Image image;
    double scale = 1;  // the output's
    int output_x = 0, output_y = 0;
  };
  DeviceCopy CopyArea(int x, int y, int width, int height);

  std::unique_ptr<Connection> connection_;
};

}  // namespace testsupport
