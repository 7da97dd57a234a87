#pragma once

// All the shared memory the program's buffers live in: one file, mapped
// once and grown in place, from which each buffer takes a block. Made as the
// connection opens, it needs no descriptor afterwards, so windows still draw
// when the program may open no more files (the error box that says timers
// ran out among them).

#include <wayland-client.h>

#include <cstddef>
#include <cstdint>

#include "platform/wayland/free_blocks.h"
#include "platform/wayland/unique_proxy.h"

namespace platform {

class ShmArena {
 public:
  struct Block {
    std::size_t offset = 0;
    std::size_t size = 0;
  };

  // Throws std::runtime_error when the memory cannot be had.
  explicit ShmArena(wl_shm* shm);
  ~ShmArena();
  ShmArena(const ShmArena&) = delete;
  ShmArena& operator=(const ShmArena&) = delete;

  // Grows the file when no free block is large enough; throws
  // std::runtime_error when it cannot.
  Block Allocate(std::size_t size);
  void Free(const Block& block);

  // Moves when the arena grows: take it afresh for each use.
  std::uint8_t* Base() const { return static_cast<std::uint8_t*>(base_); }
  wl_shm_pool* Pool() const { return pool_.get(); }
  std::size_t Capacity() const { return capacity_; }

 private:
  void Grow(std::size_t at_least);

  int fd_ = -1;
  std::size_t capacity_ = 0;
  void* base_ = nullptr;
  UniqueProxy<wl_shm_pool> pool_;
  FreeBlocks free_;
};

}  // namespace platform
