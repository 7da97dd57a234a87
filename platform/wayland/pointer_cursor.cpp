#include "platform/wayland/pointer_cursor.h"

#include <cstdlib>

namespace platform {
namespace {

constexpr int kDefaultSize = 24;

int CursorSize() {
  const char* size = std::getenv("XCURSOR_SIZE");
  const int parsed = size != nullptr ? std::atoi(size) : 0;
  return parsed > 0 && parsed <= 256 ? parsed : kDefaultSize;
}

}  // namespace

PointerCursor::PointerCursor(wl_compositor* compositor, wl_shm* shm)
    : shm_(shm),
      surface_(wl_compositor_create_surface(compositor)),
      theme_(nullptr, wl_cursor_theme_destroy) {}

PointerCursor::~PointerCursor() = default;

wl_cursor* PointerCursor::Arrow(int scale) {
  if (theme_ == nullptr || theme_scale_ != scale) {
    // Without the named theme, libwayland-cursor falls back to a built-in
    // one, so an arrow is always there.
    theme_.reset(wl_cursor_theme_load(std::getenv("XCURSOR_THEME"), CursorSize() * scale, shm_));
    theme_scale_ = scale;
  }
  if (theme_ == nullptr)
    return nullptr;
  for (const char* name : {"default", "left_ptr"}) {
    if (wl_cursor* cursor = wl_cursor_theme_get_cursor(theme_.get(), name))
      return cursor;
  }
  return nullptr;
}

void PointerCursor::Show(wl_pointer* pointer, std::uint32_t serial, int scale) {
  wl_cursor* arrow = Arrow(scale);
  if (arrow == nullptr || arrow->image_count == 0)
    return;
  wl_cursor_image* image = arrow->images[0];
  wl_buffer* buffer = wl_cursor_image_get_buffer(image);
  if (buffer == nullptr)
    return;
  // A buffer's size must be a whole multiple of its scale: a theme's image
  // that is not is shown unscaled.
  if (image->width % scale != 0 || image->height % scale != 0)
    scale = 1;
  wl_surface_set_buffer_scale(surface_.get(), scale);
  wl_surface_attach(surface_.get(), buffer, 0, 0);
  wl_surface_damage(surface_.get(), 0, 0, static_cast<std::int32_t>(image->width),
                    static_cast<std::int32_t>(image->height));
  wl_surface_commit(surface_.get());
  wl_pointer_set_cursor(pointer, serial, surface_.get(),
                        static_cast<std::int32_t>(image->hotspot_x) / scale,
                        static_cast<std::int32_t>(image->hotspot_y) / scale);
}

}  // namespace platform
