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

ExitStatus Decode(int status) {
  if (WIFEXITED(status))
    return ExitStatus{true, WEXITSTATUS(status), false};
  return ExitStatus{false, WTERMSIG(status), static_cast<bool>(WCOREDUMP(status))};
}

// In the child: the descriptor its standard error becomes.
int OpenErrorStream(ErrorStream errors, const std::string& file) {
  switch (errors) {
    case ErrorStream::kClosed:
      return kNoStream;
    case ErrorStream::kBrokenPipe: {
      int ends[2];
      if (pipe(ends) != 0)
        return -1;
      close(ends[0]);
      signal(SIGPIPE, SIG_DFL);
      return ends[1];
    }
    case ErrorStream::kFile:
      break;
  }
  return open(file.c_str(), O_WRONLY | O_TRUNC);
}

}  // namespace

void ExecInChild(const std::vector<std::string>& argv, const Environment& set,
                 const std::vector<std::string>& unset, int output, int errors) {
  for (const auto& name : unset)
    unsetenv(name.c_str());
  for (const auto& [name, value] : set)
    setenv(name.c_str(), value.c_str(), 1);
  const int no_input = open("/dev/null", O_RDONLY);
  if (output < 0 || (errors < 0 && errors != kNoStream) || no_input < 0)
    _exit(127);
  dup2(no_input, STDIN_FILENO);
  dup2(output, STDOUT_FILENO);
  if (errors == kNoStream)
    close(STDERR_FILENO);
  else
    dup2(errors, STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

ChildProcess::ChildProcess(const std::vector<std::string>& argv,
                           const Environment& extra_environment,
                           const std::vector<std::string>& unset_environment, ErrorStream errors)
    : stdout_path_(MakeTempFile("out")), stderr_path_(MakeTempFile("err")) {
  if (argv.empty())
    throw std::invalid_argument("ChildProcess: empty command");
  pid_ = fork();
  if (pid_ < 0)
    throw std::runtime_error("ChildProcess: fork failed");
  if (pid_ != 0)
    return;
  ExecInChild(argv, extra_environment, unset_environment,
              open(stdout_path_.c_str(), O_WRONLY | O_TRUNC),
              OpenErrorStream(errors, stderr_path_));
}

ChildProcess::~ChildProcess() {
  if (Running()) {
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
  }
  unlink(stdout_path_.c_str());
  unlink(stderr_path_.c_str());
}

bool ChildProcess::Running() {
  if (status_)
    return false;
  int status = 0;
  if (waitpid(pid_, &status, WNOHANG) == pid_) {
    status_ = Decode(status);
    return false;
  }
  return true;
}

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
