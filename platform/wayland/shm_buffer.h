#pragma once

// Pixels shared with the compositor: a buffer in anonymous shared memory,
// and a pool that hands out one the compositor is not reading.

#include <wayland-client.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/wayland/unique_proxy.h"

namespace platform {

class ShmBuffer {
 public:
  // Throws std::runtime_error when the memory cannot be had.
  ShmBuffer(wl_shm* shm, int width, int height, std::uint32_t format);
  ~ShmBuffer();
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  int Width() const { return width_; }
  int Height() const { return height_; }
  int Stride() const { return stride_; }
  std::uint32_t Format() const { return format_; }
  std::uint32_t* Pixels() const { return static_cast<std::uint32_t*>(data_); }
  wl_buffer* Buffer() const { return buffer_.get(); }
  // From an attach until the compositor releases it, the pixels are its.
  bool Busy() const { return busy_; }
  void MarkAttached() { busy_ = true; }

 private:
  static void Released(void* data, wl_buffer* buffer);

  int width_;
  int height_;
  int stride_;
  std::uint32_t format_;
  std::size_t size_;
  void* data_ = nullptr;
  UniqueProxy<wl_buffer> buffer_;
  bool busy_ = false;
};

class ShmBufferPool {
 public:
  ShmBufferPool(wl_shm* shm, std::uint32_t format) : shm_(shm), format_(format) {}

  // A buffer of this size the compositor does not hold; one held is never
  // drawn on, so a new one is made while all are held.
  ShmBuffer& Next(int width, int height);
  std::size_t Count() const { return buffers_.size(); }

 private:
  wl_shm* shm_;
  std::uint32_t format_;
  std::vector<std::unique_ptr<ShmBuffer>> buffers_;
};

}  // namespace platform
