#pragma once

// A native client's first painted frame as libwayland's own trace shows it
// (the client run with WAYLAND_DEBUG=client): the first commit of its
// toplevel's surface with a buffer attached, once that surface has had its
// first configure. The trace stamps each message with the wall clock in
// microseconds, kept to 32 bits, so the moment is taken against the exec's
// wall-clock time cut the same way.

#include <cstdint>
#include <optional>
#include <string>

namespace appbench {

// Milliseconds from `exec_wall_us` (microseconds since the epoch) to the
// first painted frame in `trace`; nullopt while the trace shows none.
std::optional<double> FirstPaintedMs(const std::string& trace, std::uint64_t exec_wall_us);

// Where the pointer first entered the toplevel's surface, in the surface's
// own coordinates, as the trace shows it; nullopt while it has not.
struct SurfacePoint {
  double x = 0, y = 0;
};
std::optional<SurfacePoint> FirstPointerEnter(const std::string& trace);

}  // namespace appbench
