/*
 * Recycles pixel buffers by size: Next() finds an idle one, MarkAttached() makes it busy and the
 * compositor's release event makes it idle again.
 */
#include "platform/wayland/shm_buffer.h"

#include <algorithm>

namespace platform {

// Pixels take 4 bytes: 100 by 50 has a stride of 400 and asks for 20000 bytes, which the arena
// rounds up to 20032.
ShmBuffer::ShmBuffer(ShmArena& arena, int width, int height, std::uint32_t format)
    : arena_(arena),
      width_(std::max(1, width)),
      height_(std::max(1, height)),
      stride_(width_ * 4),
      format_(format),
      block_(arena.Allocate(static_cast<std::size_t>(stride_) * height_)) {
  buffer_.reset(wl_shm_pool_create_buffer(arena.Pool(), static_cast<std::int32_t>(block_.offset),
                                          width_, height_, stride_, format_));
  static constexpr wl_buffer_listener listener = {.release = Released};
  wl_buffer_add_listener(buffer_.get(), &listener, this);
}

ShmBuffer::~ShmBuffer() {
  // The buffer goes before its block, which another buffer may take as soon as it is free.
  buffer_.reset();
  arena_.Free(block_);
}

void ShmBuffer::Released(void* data, wl_buffer*) {
  static_cast<ShmBuffer*>(data)->busy_ = false;
}

// The reference survives growth of the vector, but a later call for another size destroys the
// buffer if it is idle.
ShmBuffer& ShmBufferPool::Next(int width, int height) {
  for (const auto& buffer : buffers_) {
    if (!buffer->Busy() && buffer->Width() == width && buffer->Height() == height)
      return *buffer;
  }
  // A free buffer of another size is no use any more.
  std::erase_if(buffers_, [&](const auto& buffer) {
    return !buffer->Busy() && (buffer->Width() != width || buffer->Height() != height);
  });
  buffers_.push_back(std::make_unique<ShmBuffer>(arena_, width, height, format_));
  return *buffers_.back();
}

}  // namespace platform
