#pragma once

// The free parts of a run of memory, by offset, neighbours merged: first
// fit, with no window system in sight.

#include <cstddef>
#include <map>
#include <optional>

namespace platform {

class FreeBlocks {
 public:
  // The offset of a block of `size` taken from the first free part large
  // enough, or nullopt when none is.
  std::optional<std::size_t> Take(std::size_t size);
  // Gives a block back (or new room at the end), merged with free
  // neighbours.
  void Give(std::size_t offset, std::size_t size);

  // The free parts, for tests.
  const std::map<std::size_t, std::size_t>& Parts() const { return parts_; }

 private:
  std::map<std::size_t, std::size_t> parts_;
};

}  // namespace platform
