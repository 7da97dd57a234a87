/*
 * Picks one of two ways to scale a surface when it is built and keeps to it; what Apply sets takes
 * effect with the surface's next commit.
 */
#include "platform/wayland/buffer_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/wayland/wayland_connection.h"
#include "protocols/viewporter-client.h"

namespace platform {

BufferScale::BufferScale(WaylandConnection& connection, wl_surface* surface)
    : surface_(surface), viewport_(nullptr, wp_viewport_destroy) {
  if (connection.FractionalScale() != nullptr && connection.Viewporter() != nullptr)
    viewport_.reset(wp_viewporter_get_viewport(connection.Viewporter(), surface));
}

BufferScale::~BufferScale() = default;

void BufferScale::Apply(int logical_width, int logical_height, double scale) {
  if (viewport_ != nullptr) {
    // The protocol rejects a destination of zero, so each side is at least 1.
    wp_viewport_set_destination(viewport_.get(), std::max(1, logical_width),
                                std::max(1, logical_height));
    return;
  }
  const int whole = static_cast<int>(std::lround(scale));
  // A surface starts at scale 1, so nothing is sent until the scale differs.
  if (whole != applied_buffer_scale_) {
    wl_surface_set_buffer_scale(surface_, whole);
    applied_buffer_scale_ = whole;
  }
}

}  // namespace platform
