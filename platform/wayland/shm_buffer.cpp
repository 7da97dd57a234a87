#include "platform/wayland/shm_buffer.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/core/program_name.h"

namespace platform {
namespace {

class SharedMemory {
 public:
  explicit SharedMemory(std::size_t size)
      : fd_(memfd_create(kProgramName, MFD_CLOEXEC | MFD_ALLOW_SEALING)) {
    if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(size)) < 0)
      throw std::runtime_error("cannot allocate shared memory for a window's pixels");
  }
  ~SharedMemory() {
    if (fd_ >= 0)
      close(fd_);
  }
  SharedMemory(const SharedMemory&) = delete;
  SharedMemory& operator=(const SharedMemory&) = delete;
  int Fd() const { return fd_; }

 private:
  int fd_;
};

}  // namespace

ShmBuffer::ShmBuffer(wl_shm* shm, int width, int height, std::uint32_t format)
    : width_(std::max(1, width)),
      height_(std::max(1, height)),
      stride_(width_ * 4),
      format_(format),
      size_(static_cast<std::size_t>(stride_) * height_) {
  SharedMemory memory(size_);
  data_ = mmap(nullptr, size_, PROT_READ | PROT_WRITE, MAP_SHARED, memory.Fd(), 0);
  if (data_ == MAP_FAILED) {
    data_ = nullptr;
    throw std::runtime_error("cannot map shared memory for a window's pixels");
  }
  wl_shm_pool* pool = wl_shm_create_pool(shm, memory.Fd(), static_cast<std::int32_t>(size_));
  buffer_.reset(wl_shm_pool_create_buffer(pool, 0, width_, height_, stride_, format_));
  wl_shm_pool_destroy(pool);
  static constexpr wl_buffer_listener listener = {.release = Released};
  wl_buffer_add_listener(buffer_.get(), &listener, this);
}

ShmBuffer::~ShmBuffer() {
  buffer_.reset();
  if (data_ != nullptr)
    munmap(data_, size_);
}

void ShmBuffer::Released(void* data, wl_buffer*) {
  static_cast<ShmBuffer*>(data)->busy_ = false;
}

ShmBuffer& ShmBufferPool::Next(int width, int height) {
  for (const auto& buffer : buffers_) {
    if (!buffer->Busy() && buffer->Width() == width && buffer->Height() == height)
      return *buffer;
  }
  // A free buffer of another size is no use any more.
  std::erase_if(buffers_, [&](const auto& buffer) {
    return !buffer->Busy() && (buffer->Width() != width || buffer->Height() != height);
  });
  buffers_.push_back(std::make_unique<ShmBuffer>(shm_, width, height, format_));
  return *buffers_.back();
}

}  // namespace platform
