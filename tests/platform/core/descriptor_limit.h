#pragma once

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

namespace coretest {

// The lowest descriptor number that is free now: the next one open() gives.
inline int LowestFreeDescriptor() {
  const int fd = open("/dev/null", O_RDONLY | O_CLOEXEC);
  close(fd);
  return fd;
}

// While it lives, the process can open no descriptor: the soft limit on them
// sits at the lowest free number. The sanitizers probe memory through a pipe
// the first time they check a call, so whatever runs under it should have run
// once before.
class NoFreeDescriptors {
 public:
  NoFreeDescriptors() {
    applied_ = getrlimit(RLIMIT_NOFILE, &saved_) == 0;
    rlimit lowered = saved_;
    lowered.rlim_cur = static_cast<rlim_t>(LowestFreeDescriptor());
    applied_ = applied_ && setrlimit(RLIMIT_NOFILE, &lowered) == 0;
  }
  ~NoFreeDescriptors() {
    if (applied_)
      setrlimit(RLIMIT_NOFILE, &saved_);
  }
  NoFreeDescriptors(const NoFreeDescriptors&) = delete;
  NoFreeDescriptors& operator=(const NoFreeDescriptors&) = delete;

  bool Applied() const { return applied_; }

 private:
  rlimit saved_{};
  bool applied_ = false;
};

}  // namespace coretest
