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

libdecor_interface g_interface = {.error = Failed,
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

std::unique_ptr<libdecor, void (*)(libdecor*)> g_frames(nullptr, libdecor_unref);

}  // namespace

libdecor* WindowFrames() {
  if (g_frames == nullptr) {
    g_frames.reset(libdecor_new(Wayland().Display(), &g_interface));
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
