#include "tests/support/spawn_process.h"

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <algorithm>

extern char** environ;

namespace testsupport {
namespace {

// The program's environment as "NAME=value" entries.
std::vector<std::string> ChildEnvironment(const SpawnOptions& options) {
  std::vector<std::string> entries;
  if (!options.only_set) {
    const auto replaced = [&](const std::string& entry) {
      const std::string name = entry.substr(0, entry.find('='));
      return std::find(options.unset.begin(), options.unset.end(), name) != options.unset.end() ||
             std::any_of(options.set.begin(), options.set.end(),
                         [&](const auto& pair) { return pair.first == name; });
    };
    for (char** entry = environ; *entry != nullptr; ++entry) {
      if (!replaced(*entry))
        entries.emplace_back(*entry);
    }
  }
  for (const auto& [name, value] : options.set)
    entries.push_back(name + "=" + value);
  return entries;
}

std::vector<char*> Pointers(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (std::string& word : words)
    pointers.push_back(word.data());
  pointers.push_back(nullptr);
  return pointers;
}

// In the child: a descriptor for `stream`, close-on-exec; -1 when it cannot
// be made.
int OpenStream(const Stream& stream, int target) {
  switch (stream.kind) {
    case Stream::Kind::kNull:
      return open("/dev/null", (target == STDIN_FILENO ? O_RDONLY : O_WRONLY) | O_CLOEXEC);
    case Stream::Kind::kFile:
      return open(stream.path.c_str(), stream.flags | O_CLOEXEC, stream.mode);
    case Stream::Kind::kBrokenPipe: {
      int ends[2];
      if (pipe2(ends, O_CLOEXEC) != 0)
        return -1;
      close(ends[0]);
      signal(SIGPIPE, SIG_DFL);
      return ends[1];
    }
    case Stream::Kind::kInherited:
    case Stream::Kind::kClosed:
      break;
  }
  return -1;
}

bool SameFile(const Stream& a, const Stream& b) {
  return a.kind == Stream::Kind::kFile && b.kind == Stream::Kind::kFile && a.path == b.path;
}

// In the child: `target` made what `stream` says; false when it cannot be.
bool SetStream(const Stream& stream, int target) {
  if (stream.kind == Stream::Kind::kInherited)
    return true;
  if (stream.kind == Stream::Kind::kClosed) {
    close(target);
    return true;
  }
  const int fd = OpenStream(stream, target);
  if (fd < 0)
    return false;
  // A descriptor opened at the target's own number keeps its close-on-exec.
  if (fd == target)
    return fcntl(fd, F_SETFD, 0) == 0;
  const bool set = dup2(fd, target) == target;
  close(fd);
  return set;
}

bool SetStreams(const SpawnOptions& options) {
  if (!SetStream(options.input, STDIN_FILENO) || !SetStream(options.output, STDOUT_FILENO))
    return false;
  // One file for both is opened once, so that they share its offset.
  if (SameFile(options.output, options.errors))
    return dup2(STDOUT_FILENO, STDERR_FILENO) == STDERR_FILENO;
  return SetStream(options.errors, STDERR_FILENO);
}

bool BecomeUser(const SpawnUser& user) {
  return setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0;
}

[[noreturn]] void RunInChild(pid_t test_process, char* const argv[], char* const envp[],
                             const SpawnOptions& options) {
  if (options.process_group)
    setpgid(0, *options.process_group);
  if (!SetStreams(options))
    _exit(kSpawnNotRun);
  if (options.kept_descriptor >= 0 && fcntl(options.kept_descriptor, F_SETFD, 0) != 0)
    _exit(kSpawnNotRun);
  if (options.user && !BecomeUser(*options.user))
    _exit(kSpawnNoUser);
  // Set after any change of user, which clears it.
  if (options.ends_with_test) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    if (getppid() != test_process)
      _exit(kSpawnNotRun);
  }
  execvpe(argv[0], argv, envp);
  _exit(kSpawnNotRun);
}

}  // namespace

pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options) {
  std::vector<std::string> words = argv;
  std::vector<std::string> environment = ChildEnvironment(options);
  const std::vector<char*> args = Pointers(words);
  const std::vector<char*> envp = Pointers(environment);
  const pid_t test_process = getpid();
  const pid_t pid = fork();
  if (pid == 0)
    RunInChild(test_process, args.data(), envp.data(), options);
  // Set from both sides, so that the group exists before either goes on.
  if (pid > 0 && options.process_group)
    setpgid(pid, *options.process_group == 0 ? pid : *options.process_group);
  return pid;
}

}  // namespace testsupport
