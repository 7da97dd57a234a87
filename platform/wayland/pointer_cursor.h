#pragma once

// The arrow the pointer shows over the program's windows: the cursor
// theme's default one (XCURSOR_THEME, XCURSOR_SIZE), as over other windows.
// A client that sets none leaves whatever image the pointer had.

#include <wayland-client.h>
#include <wayland-cursor.h>

#include <cstdint>
#include <memory>

#include "platform/wayland/unique_proxy.h"

namespace platform {

class PointerCursor {
 public:
  PointerCursor(wl_compositor* compositor, wl_shm* shm);
  ~PointerCursor();
  PointerCursor(const PointerCursor&) = delete;
  PointerCursor& operator=(const PointerCursor&) = delete;

  // Shows the arrow for the enter of this serial, drawn at `scale`.
  void Show(wl_pointer* pointer, std::uint32_t serial, int scale);

 private:
  wl_cursor* Arrow(int scale);

  wl_shm* shm_;
  UniqueProxy<wl_surface> surface_;
  std::unique_ptr<wl_cursor_theme, void (*)(wl_cursor_theme*)> theme_;
  int theme_scale_ = 0;
};

}  // namespace platform
