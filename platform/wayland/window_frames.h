#pragma once

// The frames of the program's top-level windows: drawn by the compositor
// where it offers to (xdg-decoration), else by libdecor's plugin.

#include <libdecor.h>

namespace platform {

// The program's libdecor context over the Wayland connection, made on first
// use. A frame libdecor cannot keep (the compositor refused it) ends the
// program with the reason on stderr and exit status 1.
libdecor* WindowFrames();
// Drops the context, once every frame is gone.
void CloseWindowFrames();

// A frame's handlers, with libdecor's reserved slots empty.
constexpr libdecor_frame_interface FrameHandlers(void (*configure)(libdecor_frame*,
                                                                   libdecor_configuration*, void*),
                                                 void (*close)(libdecor_frame*, void*),
                                                 void (*commit)(libdecor_frame*, void*)) {
  return {.configure = configure,
          .close = close,
          .commit = commit,
          .dismiss_popup = [](libdecor_frame*, const char*, void*) {},
          .reserved0 = nullptr,
          .reserved1 = nullptr,
          .reserved2 = nullptr,
          .reserved3 = nullptr,
          .reserved4 = nullptr,
          .reserved5 = nullptr,
          .reserved6 = nullptr,
          .reserved7 = nullptr,
          .reserved8 = nullptr,
          .reserved9 = nullptr};
}

}  // namespace platform
