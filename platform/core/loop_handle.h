#pragma once

#include <cstdint>
#include <utility>

namespace platform {

class EventLoop;

// What an owning handle on one of the loop's registrations holds: the loop
// and the registration's id, moved together. The registration ends when the
// handle is destroyed, cancelled or given another; `Derived::End(loop, id)`
// ends it. An empty handle holds nothing.
template <typename Derived>
class LoopHandle {
 public:
  LoopHandle() = default;
  ~LoopHandle() { Cancel(); }
  LoopHandle(LoopHandle&& other) noexcept
      : loop_(std::exchange(other.loop_, nullptr)), id_(std::exchange(other.id_, 0)) {}
  LoopHandle& operator=(LoopHandle&& other) noexcept {
    if (this != &other) {
      Cancel();
      loop_ = std::exchange(other.loop_, nullptr);
      id_ = std::exchange(other.id_, 0);
    }
    return *this;
  }
  LoopHandle(const LoopHandle&) = delete;
  LoopHandle& operator=(const LoopHandle&) = delete;

  void Cancel() {
    if (loop_ != nullptr)
      Derived::End(*std::exchange(loop_, nullptr), std::exchange(id_, 0));
  }

 protected:
  LoopHandle(EventLoop& loop, std::uint64_t id) : loop_(&loop), id_(id) {}

  EventLoop* HeldLoop() const { return loop_; }
  std::uint64_t HeldId() const { return id_; }

 private:
  EventLoop* loop_ = nullptr;
  std::uint64_t id_ = 0;
};

}  // namespace platform
