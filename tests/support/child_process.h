#pragma once

#include <sys/types.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/spawn_process.h"

namespace testsupport {

struct ExitStatus {
  bool exited = false;  // false: ended by a signal
  int code = 0;         // exit code, or the signal's number
  bool core_dumped = false;
};

// How long any test waits for a program it has asked to end (or that must
// end by itself) before calling it hung: long enough for a sanitized or
// memchecked program's exit on a loaded machine.
inline constexpr std::chrono::seconds kExitBound{30};

// What a started program's standard error is.
enum class ErrorStream {
  kFile,        // a file, read with Stderr()
  kClosed,      // no descriptor 2 at all
  kBrokenPipe,  // a pipe whose reader has gone, with SIGPIPE as a shell leaves it
};

// A program started by the test, killed when the object goes if still
// running. Its standard output and error are kept in files for reading.
class ChildProcess {
 public:
  using Environment = testsupport::Environment;

  ChildProcess(const std::vector<std::string>& argv, const Environment& extra_environment = {},
               const std::vector<std::string>& unset_environment = {},
               ErrorStream errors = ErrorStream::kFile);
  ~ChildProcess();
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  pid_t Pid() const { return pid_; }
  bool Running();
  std::optional<ExitStatus> Wait(std::chrono::milliseconds timeout);
  void Signal(int signal_number);
  std::string Stdout() const;
  std::string Stderr() const;

 private:
  pid_t pid_ = -1;
  std::optional<ExitStatus> status_;
  std::string stdout_path_;
  std::string stderr_path_;
};

}  // namespace testsupport
