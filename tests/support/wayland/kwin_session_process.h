#pragma once

// One program of the KWin test desktop (its bus, the compositor), in a
// process group of its own with whatever it starts, such as Xwayland. It
// gets SIGTERM when the test process ends, however it ends, and the whole
// group is stopped with the object.

#include <sys/types.h>

#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class KWinSessionProcess {
 public:
  using Environment = std::vector<std::pair<std::string, std::string>>;

  // Starts `argv` with `environment` added and `unset` removed, its output
  // and errors appended to `log_path`; throws std::runtime_error if it cannot.
  KWinSessionProcess(const std::vector<std::string>& argv, const Environment& environment,
                     const std::vector<std::string>& unset, const std::string& log_path);
  ~KWinSessionProcess();
  KWinSessionProcess(const KWinSessionProcess&) = delete;
  KWinSessionProcess& operator=(const KWinSessionProcess&) = delete;

  bool Running();
  // Asks the group to end, then kills what is left of it; returns when the
  // program itself has ended.
  void Stop();

 private:
  pid_t pid_ = -1;
  bool reaped_ = false;
  bool stopped_ = false;
};

}  // namespace testsupport
