#include "platform/drawing/wayland/pulse_subsurface.h"

#include <pixman.h>

#include <algorithm>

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
        if (shown_ && !empty_call_.Pending())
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
  if (shown_)
    Empty();
  subsurface_.reset();
  surface_.reset();
}

bool PulseSubsurface::BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) {
  if (blocks.empty())
    return true;
  // The window repainted since the last draw: what was shown is gone.
  if (empty_call_.Pending()) {
    empty_call_ = {};
    held_.clear();
  }
  held_.push_back({argb, {blocks.begin(), blocks.end()}});
  Show();
  return true;
}

void PulseSubsurface::Show() {
  std::vector<PixelRect> all;
  for (const Draw& draw : held_)
    all.insert(all.end(), draw.blocks.begin(), draw.blocks.end());
  const PixelRect box = overlay_box::BoxOf(all);
  const double scale = scale_.Scale();
  const int width = static_cast<int>(box.width);
  const int height = static_cast<int>(box.height);
  ShmBuffer& buffer = pool_.Next(SurfaceScale::DevicePixels(width, scale),
                                 SurfaceScale::DevicePixels(height, scale));
  pixman_image_t* image = pixman_image_create_bits(PIXMAN_a8r8g8b8, buffer.Width(), buffer.Height(),
                                                   buffer.Pixels(), buffer.Stride());
  const pixman_color_t clear = {0, 0, 0, 0};
  const pixman_box32_t whole = {0, 0, buffer.Width(), buffer.Height()};
  pixman_image_fill_boxes(PIXMAN_OP_SRC, image, &clear, 1, &whole);
  for (const Draw& draw : held_) {
    std::vector<pixman_box32_t> boxes;
    for (const PixelRect& block : overlay_box::Relative(draw.blocks, box))
      boxes.push_back(DeviceBox(block, scale));
    const pixman_color_t color = PremultipliedColor(draw.argb);
    pixman_image_fill_boxes(PIXMAN_OP_OVER, image, &color, static_cast<int>(boxes.size()),
                            boxes.data());
  }
  pixman_image_unref(image);

  const bool moved = !shown_ || box.x != x_ || box.y != y_;
  if (moved) {
    wl_subsurface_set_position(subsurface_.get(), static_cast<int>(box.x), static_cast<int>(box.y));
    x_ = box.x;
    y_ = box.y;
  }
  scale_.Apply(width, height);
  wl_surface_attach(surface_.get(), buffer.Buffer(), 0, 0);
  buffer.MarkAttached();
  wl_surface_damage_buffer(surface_.get(), 0, 0, buffer.Width(), buffer.Height());
  last_width_ = buffer.Width();
  last_height_ = buffer.Height();
  wl_surface_commit(surface_.get());
  // A subsurface's position is its parent's state: it takes effect with the
  // parent's next commit, which changes nothing else of the window.
  if (moved)
    wl_surface_commit(parent_);
  shown_ = true;
}

void PulseSubsurface::Empty() {
  held_.clear();
  if (!shown_)
    return;
  // A compositor may leave the last frame of a surface that loses its
  // buffer on the screen until something else damages it there (sway
  // does): a clear frame, damaged whole, goes first, in the same batch.
  if (last_width_ > 0 && last_height_ > 0) {
    ShmBuffer& clear = pool_.Next(last_width_, last_height_);
    std::fill_n(clear.Pixels(), static_cast<std::size_t>(clear.Stride() / 4) * clear.Height(), 0u);
    wl_surface_attach(surface_.get(), clear.Buffer(), 0, 0);
    clear.MarkAttached();
    wl_surface_damage_buffer(surface_.get(), 0, 0, clear.Width(), clear.Height());
    wl_surface_commit(surface_.get());
  }
  wl_surface_attach(surface_.get(), nullptr, 0, 0);
  wl_surface_commit(surface_.get());
  shown_ = false;
}

}  // namespace platform
