#include "platform/wayland/window_frames.h"

#include <cstdio>
#include <memory>

#include "platform/core/program_name.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {
namespace {

void Failed(libdecor*, libdecor_error, const char* message) {
  std::fprintf(stderr, "%s: the window's frame failed: %s\n", kProgramName, message);
  std::fflush(stderr);
  std::_Exit(1);
}

// libdecor's reserved slots stay empty.
libdecor_interface* Interface() {
  static libdecor_interface interface = [] {
    libdecor_interface made{};
    made.error = Failed;
    return made;
  }();
  return &interface;
}

std::unique_ptr<libdecor, void (*)(libdecor*)> g_frames(nullptr, libdecor_unref);

}  // namespace

libdecor* WindowFrames() {
  if (g_frames == nullptr) {
    g_frames.reset(libdecor_new(Wayland().Display(), Interface()));
    // libdecor reads the globals and picks its plugin from what the
    // compositor answers.
    Wayland().Roundtrip();
    Wayland().Roundtrip();
  }
  return g_frames.get();
}

void CloseWindowFrames() {
  g_frames.reset();
}

}  // namespace platform
