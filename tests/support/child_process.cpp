/*
 * Runs a program for a test with no input and with its output kept in temporary files. The
 * constructor starts it, and Running() polls it without blocking and stores the exit status once
 * the child is reaped. Wait(), Signal() and the destructor go through Running(), so they stop
 * using the process number once it has been reaped and may belong to another process.
 */
#include "tests/support/child_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

// mkstemp fills in the X's in place and creates the file; only the name is kept, since the child's
// streams are opened by path.
std::string MakeTempFile(const char* tag) {
  std::string path = std::string("/tmp/hoverpulse-") + tag + "-XXXXXX";
  const int fd = mkstemp(path.data());
  if (fd < 0)
    throw std::runtime_error("ChildProcess: cannot create a temporary file");
  close(fd);
  return path;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// waitpid is called without WUNTRACED, so a status that is not an exit is a death by signal: an
// exit with 3 gives {true, 3, false}, a SIGKILL {false, 9, false}.
ExitStatus Decode(int status) {
  if (WIFEXITED(status))
    return ExitStatus{true, WEXITSTATUS(status), false};
  return ExitStatus{false, WTERMSIG(status), static_cast<bool>(WCOREDUMP(status))};
}

Stream ErrorStreamOf(ErrorStream errors, const std::string& file) {
  switch (errors) {
    case ErrorStream::kClosed:
      return Stream::Closed();
    case ErrorStream::kBrokenPipe:
      return Stream::BrokenPipe();
    case ErrorStream::kFile:
      break;
  }
  return Stream::File(file, O_WRONLY | O_TRUNC);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const Environment& extra_environment,
                           const std::vector<std::string>& unset_environment, ErrorStream errors)
    : stdout_path_(MakeTempFile("out")), stderr_path_(MakeTempFile("err")) {
  if (argv.empty())
    throw std::invalid_argument("ChildProcess: empty command");
  pid_ = SpawnProcess(argv, {.set = extra_environment,
                             .unset = unset_environment,
                             .input = Stream::Null(),
                             .output = Stream::File(stdout_path_, O_WRONLY | O_TRUNC),
                             .errors = ErrorStreamOf(errors, stderr_path_)});
  if (pid_ < 0)
    throw std::runtime_error("ChildProcess: fork failed");
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    // Collects the killed child, which would otherwise stay a zombie for as long as the test
    // process lives.
    waitpid(pid_, nullptr, 0);
  }
  unlink(stdout_path_.c_str());
  unlink(stderr_path_.c_str());
}

bool ChildProcess::Running() {
  // A child can be reaped only once, so later calls must answer from the stored status.
  if (status_)
    return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = Decode(status);
    return false;
  }
  return true;
}

// Polls at least once, so a zero timeout still reports a child that has ended. On a timeout the
// child is left running.
std::optional<ExitStatus> ChildProcess::Wait(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (Running()) {
    if (std::chrono::steady_clock::now() >= deadline)
      return std::nullopt;
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  return status_;
}

void ChildProcess::Signal(int signal_number) {
  if (Running())
    kill(pid_, signal_number);
}

std::string ChildProcess::Stdout() const {
  return ReadFile(stdout_path_);
}
std::string ChildProcess::Stderr() const {
  return ReadFile(stderr_path_);
}

}  // namespace testsupport
