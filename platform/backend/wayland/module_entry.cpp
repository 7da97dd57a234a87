/*
 * Exports the backend table's address under an unmangled name for dlsym().
 */
#include "platform/backend/wayland_backend.h"

extern "C" [[gnu::visibility("default")]] const platform::WaylandBackend*
hoverpulse_wayland_backend() {
  return &platform::WaylandBackendTable();
}
