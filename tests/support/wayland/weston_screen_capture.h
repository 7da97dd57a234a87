#pragma once

// Pictures of weston's screen, taken over its own Wayland connection with
// the screen-shooting interface weston offers when started with --debug:
// weston repaints the whole output into a shared-memory buffer of ours, so
// no file is written and nothing is encoded.

#include <cstdint>
#include <memory>
#include <string>

#include "tests/support/image.h"

struct wl_display;
struct wl_registry;
struct wl_output;
struct wl_shm;
struct wl_buffer;
struct wl_proxy;

namespace testsupport {

class WestonScreenCapture {
 public:
  // Connects to the compositor listening at `socket_path`; throws
  // std::runtime_error when it cannot, or when weston offers no screen
  // shooting.
  explicit WestonScreenCapture(const std::string& socket_path);
  ~WestonScreenCapture();
  WestonScreenCapture(const WestonScreenCapture&) = delete;
  WestonScreenCapture& operator=(const WestonScreenCapture&) = delete;

  // The part of the screen given, clipped to nothing outside the output
  // (pixels there read as black).
  Image Capture(int x, int y, int width, int height);
  int OutputWidth() const { return output_width_; }
  int OutputHeight() const { return output_height_; }

  // Called from the listeners.
  void Announce(std::uint32_t name, const char* interface, std::uint32_t version);
  void SetMode(std::uint32_t flags, int width, int height);
  void Done() { shot_done_ = true; }

 private:
  void Bind();
  void MakeBuffer();
  void Shoot();
  void Dispatch(const char* waiting_for);

  wl_display* display_ = nullptr;
  wl_registry* registry_ = nullptr;
  wl_output* output_ = nullptr;
  wl_shm* shm_ = nullptr;
  wl_proxy* shooter_ = nullptr;
  wl_buffer* buffer_ = nullptr;
  int output_width_ = 0;
  int output_height_ = 0;
  std::uint32_t* pixels_ = nullptr;
  std::size_t pixels_size_ = 0;
  bool shot_done_ = false;
};

}  // namespace testsupport
