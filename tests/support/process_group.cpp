/*
 * Starts a desktop's programs in one process group and takes the whole group down in the
 * destructor. The first program started gives the group its number and later ones join it, so
 * processes that they start and that stay in the group can be signalled too.
 */
#include "tests/support/process_group.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <stdexcept>
#include <thread>

namespace testsupport {
namespace {

using namespace std::chrono_literals;

bool WaitForExit(pid_t pid, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  do {
    const pid_t result = waitpid(pid, nullptr, WNOHANG);
    // ECHILD means the child was already reaped, for instance by Running(), which counts as gone.
    if (result == pid || (result < 0 && errno == ECHILD))
      return true;
    std::this_thread::sleep_for(5ms);
  } while (std::chrono::steady_clock::now() < deadline);
  return false;
}

// Signal 0 only tests for existence; another error, such as EPERM, means that members remain.
bool GroupGone(pid_t group) {
  return kill(-group, 0) != 0 && errno == ESRCH;
}

}  // namespace

pid_t ProcessGroup::Start(const std::vector<std::string>& argv, const Environment& environment,
                          const std::vector<std::string>& unset, const std::string& log_path) {
  // Appending lets both streams, and several programs, share one log without overwriting each
  // other.
  const Stream log = Stream::File(log_path, O_WRONLY | O_CREAT | O_APPEND, 0600);
  const pid_t pid = SpawnProcess(argv, {.set = environment,
                                        .unset = unset,
                                        .input = Stream::Null(),
                                        .output = log,
                                        .errors = log,
                                        .process_group = group_,
                                        .ends_with_test = true});
  if (pid < 0)
    throw std::runtime_error("cannot start " + argv.front() + ": fork failed");
  if (group_ == 0)
    group_ = pid;
  started_.push_back(pid);
  return pid;
}

// The call that finds the program ended also reaps it; later calls get -1, which still reads as
// not running.
bool ProcessGroup::Running(pid_t pid) {
  return waitpid(pid, nullptr, WNOHANG) == 0;
}

void ProcessGroup::Stop(pid_t pid) {
  kill(pid, SIGTERM);
  if (!WaitForExit(pid, 5s)) {
    kill(pid, SIGKILL);
    WaitForExit(pid, 1s);
  }
}

ProcessGroup::~ProcessGroup() {
  std::for_each(started_.rbegin(), started_.rend(), [this](pid_t pid) { Stop(pid); });
  // With no group, kill(-0, ...) would signal the test's own process group.
  if (group_ == 0)
    return;
  kill(-group_, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + 2s;
  // What the programs started are not children of this process and cannot be waited for, so the
  // group is polled for up to two seconds.
  while (!GroupGone(group_) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(10ms);
  kill(-group_, SIGKILL);
}

}  // namespace testsupport
