/*
 * Tracks two sources of a surface's scale and reports when the one in use changes. Enter and leave
 * events keep the set of outputs, from which OutputsChanged() takes the largest scale; Preferred()
 * stores the compositor's own wish, which wins once it is there. Callers draw at Scale() and call
 * Apply() before the commit.
 */
#include "platform/wayland/surface_scale.h"

#include <algorithm>
#include <cmath>

#include "platform/wayland/wayland_connection.h"
#include "protocols/fractional-scale-v1-client.h"

namespace platform {
namespace {

constexpr double kFractionDenominator = 120.0;

}  // namespace

SurfaceScale::SurfaceScale(WaylandConnection& connection, wl_surface* surface, Changed changed)
    : connection_(connection),
      surface_(surface),
      changed_(std::move(changed)),
      fractional_(nullptr, wp_fractional_scale_v1_destroy),
      buffer_scale_(connection, surface) {
  static constexpr wl_surface_listener listener = {.enter = Entered, .leave = Left};
  wl_surface_add_listener(surface, &listener, this);
  // Enter and leave do not tell of an output that changes its scale while the surface is on it;
  // this subscription does.
  outputs_changed_ = connection.OnOutputsChanged([this] { OutputsChanged(); });
  if (buffer_scale_.Fractional()) {
    fractional_.reset(
        wp_fractional_scale_manager_v1_get_fractional_scale(connection.FractionalScale(), surface));
    static constexpr wp_fractional_scale_v1_listener fractional = {.preferred_scale = Preferred};
    wp_fractional_scale_v1_add_listener(fractional_.get(), &fractional, this);
  }
}

SurfaceScale::~SurfaceScale() = default;

// A preferred value of 180 gives 1.5. Until one comes, the scale is a whole number from the
// outputs.
double SurfaceScale::Scale() const {
  if (preferred_ != 0)
    return preferred_ / kFractionDenominator;
  return output_scale_;
}

// Rounds to the nearest pixel, halves away from zero: 101 at 1.5 is 151.5 and gives 152.
int SurfaceScale::DevicePixels(int logical, double scale) {
  return static_cast<int>(std::lround(logical * scale));
}

void SurfaceScale::Apply(int logical_width, int logical_height) {
  buffer_scale_.Apply(logical_width, logical_height, Scale());
}

void SurfaceScale::Entered(void* data, wl_surface*, wl_output* output) {
  auto* scale = static_cast<SurfaceScale*>(data);
  scale->outputs_.insert(output);
  scale->OutputsChanged();
}

void SurfaceScale::Left(void* data, wl_surface*, wl_output* output) {
  auto* scale = static_cast<SurfaceScale*>(data);
  scale->outputs_.erase(output);
  scale->OutputsChanged();
}

void SurfaceScale::Preferred(void* data, wp_fractional_scale_v1*, std::uint32_t preferred) {
  auto* scale = static_cast<SurfaceScale*>(data);
  if (scale->preferred_ == preferred)
    return;
  scale->preferred_ = preferred;
  if (scale->changed_)
    scale->changed_();
}

// Starts at 1, which is also the result for a surface on no output. With outputs at 1 and 2 it
// gives 2.
void SurfaceScale::OutputsChanged() {
  int largest = 1;
  for (wl_output* output : outputs_)
    largest = std::max(largest, connection_.OutputScale(output));
  if (largest == output_scale_)
    return;
  output_scale_ = largest;
  // The new output scale is kept either way, but while a preferred scale is set Scale() does not
  // use it, so there is nothing to report.
  if (preferred_ == 0 && changed_)
    changed_();
}

}  // namespace platform
