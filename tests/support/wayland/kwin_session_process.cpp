/*
 * Runs one program as the leader of its own process group and ends that group with the object. The
 * constructor forks, and the child sets up its group, death signal, environment and log before it
 * executes the command. Running() and Stop() share the flag that says whether the child was
 * reaped, so it is waited for successfully only once.
 */
#include "tests/support/wayland/kwin_session_process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

[[noreturn]] void RunInChild(const std::vector<std::string>& argv,
                             const KWinSessionProcess::Environment& environment,
                             const std::vector<std::string>& unset, const std::string& log_path,
                             pid_t test_process) {
  setpgid(0, 0);
  // The signal is sent only for a parent that dies after this call. Comparing the parent's id next
  // catches one that died before it.
  prctl(PR_SET_PDEATHSIG, SIGTERM);
  if (getppid() != test_process)
    _exit(127);
  for (const auto& name : unset)
    unsetenv(name.c_str());
  for (const auto& [name, value] : environment)
    setenv(name.c_str(), value.c_str(), 1);
  const int log = open(log_path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0600);
  const int null_input = open("/dev/null", O_RDONLY | O_CLOEXEC);
  if (log < 0 || null_input < 0)
    _exit(127);
  // The duplicates do not inherit O_CLOEXEC, so the standard streams survive execvp while the two
  // originals are closed.
  dup2(null_input, STDIN_FILENO);
  dup2(log, STDOUT_FILENO);
  dup2(log, STDERR_FILENO);
  std::vector<char*> args;
  for (const auto& arg : argv)
    args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  // Reached only if execvp failed. _exit skips the exit handlers and buffers copied from the test
  // process.
  _exit(127);
}

}  // namespace

KWinSessionProcess::KWinSessionProcess(const std::vector<std::string>& argv,
                                       const Environment& environment,
                                       const std::vector<std::string>& unset,
                                       const std::string& log_path) {
  if (argv.empty())
    throw std::invalid_argument("KWinSessionProcess: empty command");
  const pid_t test_process = getpid();
  pid_ = fork();
  if (pid_ < 0)
    throw std::runtime_error("KWinSessionProcess: fork failed");
  if (pid_ == 0)
    RunInChild(argv, environment, unset, log_path, test_process);
  // Also here, so that a Stop() straight away reaches the group.
  setpgid(pid_, pid_);
}

KWinSessionProcess::~KWinSessionProcess() {
  Stop();
}

bool KWinSessionProcess::Running() {
  if (!reaped_ && waitpid(pid_, nullptr, WNOHANG) == pid_)
    reaped_ = true;
  return !reaped_;
}

void KWinSessionProcess::Stop() {
  if (stopped_)
    return;
  stopped_ = true;
  kill(-pid_, SIGTERM);
  // Waits up to about 2 seconds for the leader, then about half a second for the rest of the
  // group, before SIGKILL.
  for (int i = 0; i < 400 && Running(); ++i)
    std::this_thread::sleep_for(5ms);
  // Whatever the group started may outlive its leader for a moment.
  for (int i = 0; i < 100 && kill(-pid_, 0) == 0; ++i)
    std::this_thread::sleep_for(5ms);
  kill(-pid_, SIGKILL);
  if (!reaped_)
    waitpid(pid_, nullptr, 0);
  reaped_ = true;
}

}  // namespace testsupport
