#include "platform/drawing/wayland/pulse_subsurface.h"

#include <pixman.h>

#include <algorithm>
#include <optional>

#include "platform/core/event_loop.h"
#include "platform/core/repaint_notice.h"
#include "platform/drawing/overlay_box.h"
#include "platform/wayland/shm_arena.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {
namespace {

pixman_color_t PremultipliedColor(std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  const auto channel = [alpha](std::uint32_t value) {
    return static_cast<std::uint16_t>((value & 0xFF) * alpha * 257 / 255);
  };
  return {channel(argb >> 16), channel(argb >> 8), channel(argb),
          static_cast<std::uint16_t>(alpha * 257)};
}

// A logical block as the device pixels it covers at `scale`: neighbouring
// blocks share no pixel and leave none between them.
pixman_box32_t DeviceBox(const PixelRect& block, double scale) {
  const auto device = [scale](long logical) {
    return static_cast<std::int32_t>(SurfaceScale::DevicePixels(static_cast<int>(logical), scale));
  };
  return {device(block.x), device(block.y), device(block.x + block.width),
          device(block.y + block.height)};
}

}  // namespace

PulseSubsurface::PulseSubsurface(wl_surface* parent)
    : parent_(parent),
      surface_(wl_compositor_create_surface(Wayland().Compositor())),
      subsurface_(
          wl_subcompositor_get_subsurface(Wayland().Subcompositor(), surface_.get(), parent)),
      scale_(Wayland(), surface_.get(), nullptr),
      pool_(Wayland().Arena(), WL_SHM_FORMAT_ARGB8888),
      repaint_listener_(RepaintNotice::Subscribe([this] {
        if (!held_.empty() && !empty_call_.Pending())
          empty_call_ = EventLoop::Instance().Defer([this] { Empty(); });
      })) {
  wl_subsurface_set_desync(subsurface_.get());
  wl_region* nowhere = wl_compositor_create_region(Wayland().Compositor());
  wl_surface_set_input_region(surface_.get(), nowhere);
  wl_region_destroy(nowhere);
  wl_surface_commit(surface_.get());
}

PulseSubsurface::~PulseSubsurface() {
  repaint_listener_.Cancel();
  empty_call_ = {};
  Empty();
  subsurface_.reset();
  surface_.reset();
}

bool PulseSubsurface::BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) {
  if (blocks.empty())
    return true;
  // Where the subsurface lies now, if it shows anything.
  const std::optional<PixelRect> shown = HeldBox();
  // The window repainted since the last draw: what was shown is gone.
  if (empty_call_.Pending()) {
    empty_call_ = {};
    held_.clear();
  }
  held_.push_back({argb, {blocks.begin(), blocks.end()}});
  Show(shown);
  return true;
}

std::optional<PixelRect> PulseSubsurface::HeldBox() const {
  if (held_.empty())
    return std::nullopt;
  std::vector<PixelRect> all;
  for (const Draw& draw : held_)
    all.insert(all.end(), draw.blocks.begin(), draw.blocks.end());
  return overlay_box::BoxOf(all);
}

ShmBuffer& PulseSubsurface::ClearBuffer(const PixelRect& box) {
  const double scale = scale_.Scale();
  ShmBuffer& buffer = pool_.Next(SurfaceScale::DevicePixels(static_cast<int>(box.width), scale),
                                 SurfaceScale::DevicePixels(static_cast<int>(box.height), scale));
  std::fill_n(buffer.Pixels(), static_cast<std::size_t>(buffer.Stride() / 4) * buffer.Height(), 0u);
  return buffer;
}

void PulseSubsurface::Attach(ShmBuffer& buffer) {
  wl_surface_attach(surface_.get(), buffer.Buffer(), 0, 0);
  buffer.MarkAttached();
  wl_surface_damage_buffer(surface_.get(), 0, 0, buffer.Width(), buffer.Height());
  wl_surface_commit(surface_.get());
}

void PulseSubsurface::Show(const std::optional<PixelRect>& shown) {
  const PixelRect box = *HeldBox();
  const double scale = scale_.Scale();
  ShmBuffer& buffer = ClearBuffer(box);
  pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, buffer.Width(), buffer.Height(),
                                                   buffer.Pixels(), buffer.Stride());
  for (const Draw& draw : held_) {
    std::vector<pixman_box32_t> boxes;
    for (const PixelRect& block : overlay_box::Relative(draw.blocks, box))
      boxes.push_back(DeviceBox(block, scale));
    const pixman_color_t color = PremultipliedColor(draw.argb);
    pixman_image_fill_boxes(PIXMAN_OP_OVER, image, &color, static_cast<int>(boxes.size()),
                            boxes.data());
  }
  pixman_image_unref(image);

  const bool moved = !shown || box.x != shown->x || box.y != shown->y;
  if (moved)
    wl_subsurface_set_position(subsurface_.get(), static_cast<int>(box.x), static_cast<int>(box.y));
  scale_.Apply(static_cast<int>(box.width), static_cast<int>(box.height));
  Attach(buffer);
  // A subsurface's position is its parent's state: it takes effect with the
  // parent's next commit, which changes nothing else of the window.
  if (moved)
    wl_surface_commit(parent_);
}

void PulseSubsurface::Empty() {
  const std::optional<PixelRect> shown = HeldBox();
  if (!shown)
    return;
  // A compositor may leave the last frame of a surface that loses its
  // buffer on the screen until something else damages it there (sway
  // does): a clear frame, damaged whole, goes first, in the same batch.
  Attach(ClearBuffer(*shown));
  held_.clear();
  wl_surface_attach(surface_.get(), nullptr, 0, 0);
  wl_surface_commit(surface_.get());
}

}  // namespace platform
