/*
 * Records what the painter draws and compares the recording with the last frame sent. Only when
 * the drawing, size or scale differs is it replayed into a shared-memory buffer and committed.
 */
#include "platform/ui/wayland/surface_presenter.h"

#include <pixman.h>

#include "platform/ui/wayland/pixman_canvas.h"
#include "platform/wayland/shm_arena.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {

SurfacePresenter::SurfacePresenter(wl_surface* surface, std::function<void()> rescaled)
    : surface_(surface),
      scale_(Wayland(), surface, std::move(rescaled)),
      pool_(Wayland().Arena(), WL_SHM_FORMAT_XRGB8888) {}

bool SurfacePresenter::Present(int width, int height, const Painter& paint) {
  auto frame = std::make_unique<RecordingCanvas>();
  paint(*frame);
  const double scale = scale_.Scale();
  // There is no recording before the first frame or after Forget, so the next call then sends its
  // frame whatever was drawn.
  if (presented_ && *presented_ == *frame && width == width_ && height == height_ &&
      scale == presented_scale_)
    return false;
  const int device_width = SurfaceScale::DevicePixels(width, scale);
  const int device_height = SurfaceScale::DevicePixels(height, scale);
  ShmBuffer& buffer = pool_.Next(device_width, device_height);
  pixman_image_t* image = pixman_image_create_bits(PIXMAN_x8r8g8b8, buffer.Width(), buffer.Height(),
                                                   buffer.Pixels(), buffer.Stride());
  {
    // The block ends the canvas before the image it points to is released.
    PixmanCanvas canvas(image, SharedFreeTypeFonts(scale));
    frame->ReplayOnto(canvas);
  }
  pixman_image_unref(image);
  scale_.Apply(width, height);
  // Attach and damage are pending state that the compositor takes up at the commit, so the commit
  // comes last.
  wl_surface_attach(surface_, buffer.Buffer(), 0, 0);
  buffer.MarkAttached();
  wl_surface_damage_buffer(surface_, 0, 0, buffer.Width(), buffer.Height());
  wl_surface_commit(surface_);
  presented_ = std::move(frame);
  width_ = width;
  height_ = height;
  presented_scale_ = scale;
  ++frames_sent_;
  last_frame_ = &buffer;
  return true;
}

}  // namespace platform
