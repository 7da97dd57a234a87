/*
 * Paints one frame of coloured blocks into a shared-memory buffer and shows it on a subsurface.
 * The constructor sets up the surface and draws at once; AttachOnce later hands the buffer over,
 * while Raise and Park change only stacking and position, which wait for the parent's commit.
 * Blocks are in logical coordinates and become device pixels as they are drawn.
 */
#include "platform/drawing/wayland/pulse_plane.h"

#include <pixman.h>

#include <algorithm>
#include <utility>

#include "platform/drawing/overlay_box.h"
#include "platform/drawing/premultiplied_color.h"
#include "platform/wayland/surface_scale.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {
namespace {

pixman_color_t PixmanColor(std::uint32_t argb) {
  const PremultipliedColor16 color = Premultiplied(argb);
  return {color.red, color.green, color.blue, color.alpha};
}

// A logical block as the device pixels it covers at `scale`: neighbouring
// blocks share no pixel and leave none between them.
pixman_box32_t DeviceBox(const PixelRect& block, double scale) {
  // Converts both edges rather than a start and a width, so that adjoining blocks turn their
  // common edge into the same device value.
  const auto device = [scale](long logical) {
    return static_cast<std::int32_t>(SurfaceScale::DevicePixels(static_cast<int>(logical), scale));
  };
  return {device(block.x), device(block.y), device(block.x + block.width),
          device(block.y + block.height)};
}

PixelRect BoxOf(const PulseFrame& frame) {
  std::vector<PixelRect> all;
  for (const PulseDraw& draw : frame)
    all.insert(all.end(), draw.blocks.begin(), draw.blocks.end());
  return overlay_box::BoxOf(all);
}

}  // namespace

// Members initialise in declared order: box_ reads the frame_ member because the parameter has
// been moved from by then, and surface_ exists before subsurface_ and buffer_scale_ use it.
PulsePlane::PulsePlane(wl_surface* parent, PulseFrame frame, double scale)
    : parent_(parent),
      frame_(std::move(frame)),
      scale_(scale),
      box_(BoxOf(frame_)),
      surface_(wl_compositor_create_surface(Wayland().Compositor())),
      subsurface_(
          wl_subcompositor_get_subsurface(Wayland().Subcompositor(), surface_.get(), parent)),
      buffer_scale_(Wayland(), surface_.get()) {
  // Desynchronised, the surface's own commits take effect without waiting for the parent's.
  wl_subsurface_set_desync(subsurface_.get());
  // An empty input region lets input through to what lies below; the compositor copies it, so it
  // can be destroyed at once.
  wl_region* nowhere = wl_compositor_create_region(Wayland().Compositor());
  wl_surface_set_input_region(surface_.get(), nowhere);
  wl_region_destroy(nowhere);
  buffer_scale_.Apply(static_cast<int>(box_.width), static_cast<int>(box_.height), scale_);
  DrawFrame();
}

PulsePlane::~PulsePlane() = default;

void PulsePlane::DrawFrame() {
  buffer_ = std::make_unique<ShmBuffer>(
      Wayland().Arena(), SurfaceScale::DevicePixels(static_cast<int>(box_.width), scale_),
      SurfaceScale::DevicePixels(static_cast<int>(box_.height), scale_), WL_SHM_FORMAT_ARGB8888);
  // The stride is in bytes, four to a pixel. Blending over needs a transparent start, so every
  // pixel is zeroed first.
  std::fill_n(buffer_->Pixels(),
              static_cast<std::size_t>(buffer_->Stride() / 4) * buffer_->Height(), 0u);
  pixman_image_t* image = pixman_image_create_bits(
      PIXMAN_a8r8g8b8, buffer_->Width(), buffer_->Height(), buffer_->Pixels(), buffer_->Stride());
  for (const PulseDraw& draw : frame_) {
    std::vector<pixman_box32_t> boxes;
    for (const PixelRect& block : overlay_box::Relative(draw.blocks, box_))
      boxes.push_back(DeviceBox(block, scale_));
    const pixman_color_t color = PixmanColor(draw.argb);
    pixman_image_fill_boxes(PIXMAN_OP_OVER, image, &color, static_cast<int>(boxes.size()),
                            boxes.data());
  }
  // Frees only pixman's wrapper; the pixels belong to buffer_.
  pixman_image_unref(image);
}

void PulsePlane::Raise() {
  wl_subsurface_place_above(subsurface_.get(), parent_);
  wl_subsurface_set_position(subsurface_.get(), static_cast<int>(box_.x), static_cast<int>(box_.y));
  parked_ = false;
}

bool PulsePlane::FitsUnder(ContentSize window) const {
  // Sizes alone decide, because Park puts the plane at the window's corner.
  return box_.width <= window.width && box_.height <= window.height;
}

void PulsePlane::Park() {
  wl_subsurface_place_below(subsurface_.get(), parent_);
  wl_subsurface_set_position(subsurface_.get(), 0, 0);
  parked_ = true;
}

bool PulsePlane::AttachOnce() {
  if (std::exchange(attached_, true))
    return false;
  buffer_->MarkAttached();
  Attach(buffer_->Buffer());
  return true;
}

void PulsePlane::Clear(ShmBuffer& clear) {
  clear.MarkAttached();
  Attach(clear.Buffer());
  wl_surface_attach(surface_.get(), nullptr, 0, 0);
  wl_surface_commit(surface_.get());
  attached_ = false;
}

// The damage takes its size from buffer_ even when another buffer is attached, which is why the
// one given to Clear must match it.
void PulsePlane::Attach(wl_buffer* buffer) {
  wl_surface_attach(surface_.get(), buffer, 0, 0);
  wl_surface_damage_buffer(surface_.get(), 0, 0, buffer_->Width(), buffer_->Height());
  wl_surface_commit(surface_.get());
}

}  // namespace platform
