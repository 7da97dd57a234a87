#pragma once

// Pixels shared with the compositor: a buffer in a block of the program's
// shared memory, and a pool that hands out one the compositor is not
// reading.

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wayland/shm_arena.h"
#include "platform/wayland/unique_proxy.h"

namespace platform {

class ShmBuffer {
 public:
  // Throws std::runtime_error when the memory cannot be had.
  ShmBuffer(ShmArena& arena, int width, int height, std::uint32_t format);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  std::uint32_t Format() const { return format_; }
  std::uint32_t* Pixels() const {
    return reinterpret_cast<std::uint32_t*>(arena_.Base() + block_.offset);
  }
  wl_buffer* Buffer() const { return buffer_.get(); }
  // From an attach until the compositor releases it, the pixels are its.
  bool Busy() const { return busy_; }
  void MarkAttached() { busy_ = true; }

 private:
  static void Released(void* data, wl_buffer* buffer);

  ShmArena& arena_;
  int width_;
  int height_;
  int stride_;
  std::uint32_t format_;
  ShmArena::Block block_;
  UniqueProxy<wl_buffer> buffer_;
  bool busy_ = false;
};

class ShmBufferPool {
 public:
  ShmBufferPool(ShmArena& arena, std::uint32_t format) : arena_(arena), format_(format) {}

  // A buffer of this size the compositor does not hold; one held is never
  // drawn on, so a new one is made while all are held.
  ShmBuffer& Next(int width, int height);
  std::size_t Count() const { return buffers_.size(); }

 private:
  ShmArena& arena_;
  std::uint32_t format_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace platform
