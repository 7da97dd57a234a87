/*
 * Lends out blocks of one memory file, which the program reaches through a mapping and the
 * compositor through the pool. File, mapping and pool have to cover the same range, so Grow()
 * extends each before the new tail is given to free_. Allocate() grows at most once and then tries
 * again.
 */
#include "platform/wayland/shm_arena.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <stdexcept>

#include "platform/core/program_name.h"

namespace platform {
namespace {

// Pages are only taken as they are written: room for the window, the pulse
// and an error box, with no growth in a usual run.
constexpr std::size_t kInitialCapacity = std::size_t{1} << 20;
constexpr std::size_t kAlignment = 64;

// Rounds up to a multiple of 64: 1 gives 64, 64 stays 64 and 65 gives 128.
std::size_t Aligned(std::size_t size) {
  return (size + kAlignment - 1) / kAlignment * kAlignment;
}

[[noreturn]] void Fail() {
  throw std::runtime_error("cannot allocate shared memory for the windows' pixels");
}

}  // namespace

ShmArena::ShmArena(wl_shm* shm) : capacity_(kInitialCapacity) {
  fd_ = memfd_create(kProgramName, MFD_CLOEXEC | MFD_ALLOW_SEALING);
  if (fd_ < 0 || ftruncate(fd_, static_cast<off_t>(capacity_)) < 0)
    Fail();
  base_ = mmap(nullptr, capacity_, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
  if (base_ == MAP_FAILED) {
    base_ = nullptr;
    Fail();
  }
  pool_.reset(wl_shm_create_pool(shm, fd_, static_cast<std::int32_t>(capacity_)));
  free_.Give(0, capacity_);
}

ShmArena::~ShmArena() {
  pool_.reset();
  if (base_ != nullptr)
    munmap(base_, capacity_);
  if (fd_ >= 0)
    close(fd_);
}

ShmArena::Block ShmArena::Allocate(std::size_t size) {
  // A size of 0 counts as 1, so it still takes a block of 64 bytes.
  const std::size_t needed = Aligned(std::max<std::size_t>(size, 1));
  std::optional<std::size_t> offset = free_.Take(needed);
  if (!offset) {
    Grow(needed);
    offset = free_.Take(needed);
  }
  if (!offset)
    Fail();
  return {*offset, needed};
}

void ShmArena::Free(const Block& block) {
  free_.Give(block.offset, block.size);
}

void ShmArena::Grow(std::size_t at_least) {
  // From 1 MiB, a request for 3 MiB grows to 4 MiB rather than 2, so that the added tail holds it
  // alone.
  const std::size_t grown = std::max(capacity_ * 2, capacity_ + Aligned(at_least));
  if (ftruncate(fd_, static_cast<off_t>(grown)) < 0)
    Fail();
  void* moved = mremap(base_, capacity_, grown, MREMAP_MAYMOVE);
  if (moved == MAP_FAILED)
    Fail();
  base_ = moved;
  wl_shm_pool_resize(pool_.get(), static_cast<std::int32_t>(grown));
  // Needs the old capacity as the tail's offset, so capacity_ changes after it.
  free_.Give(capacity_, grown - capacity_);
  capacity_ = grown;
}

}  // namespace platform
