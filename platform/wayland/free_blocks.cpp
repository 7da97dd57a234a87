/*
 * Keeps free parts so that no two touch. From one part of 100 at offset 0, Take(30) returns 0 and
 * leaves 70 at 30; Give(0, 30) joins them into 100 again.
 */
#include "platform/wayland/free_blocks.h"

#include <iterator>

namespace platform {

std::optional<std::size_t> FreeBlocks::Take(std::size_t size) {
  for (auto it = parts_.begin(); it != parts_.end(); ++it) {
    if (it->second < size)
      continue;
    const std::size_t offset = it->first;
    const std::size_t rest = it->second - size;
    parts_.erase(it);
    if (rest > 0)
      parts_.emplace(offset + size, rest);
    return offset;
  }
  return std::nullopt;
}

void FreeBlocks::Give(std::size_t offset, std::size_t size) {
  if (size == 0)
    return;
  auto next = parts_.lower_bound(offset);
  if (next != parts_.end() && offset + size == next->first) {
    size += next->second;
    next = parts_.erase(next);
  }
  // The size may already include the following part, so a block filling a gap joins both sides.
  if (next != parts_.begin()) {
    const auto previous = std::prev(next);
    if (previous->first + previous->second == offset) {
      previous->second += size;
      return;
    }
  }
  parts_.emplace(offset, size);
}

}  // namespace platform
