#pragma once

// The programs one test desktop runs (its session bus, its compositor), in a
// process group of their own, so that whatever they start in turn, such as
// Xwayland, stops with them. Each gets SIGTERM when the test process ends,
// even one killed before its destructors run.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

#include "tests/support/child_process.h"

namespace testsupport {

class ProcessGroup {
 public:
  using Environment = testsupport::Environment;

  ProcessGroup() = default;
  // Asks each program to end, last started first, then ends what is left.
  ~ProcessGroup();
  ProcessGroup(const ProcessGroup&) = delete;
  ProcessGroup& operator=(const ProcessGroup&) = delete;

  // Its standard output and error go to `log_path`; throws when it cannot
  // be started.
  pid_t Start(const std::vector<std::string>& argv, const Environment& environment,
              const std::vector<std::string>& unset, const std::string& log_path);
  bool Running(pid_t pid);

 private:
  void Stop(pid_t pid);

  pid_t group_ = 0;
  std::vector<pid_t> started_;
};

}  // namespace testsupport
