#pragma once

// Starting a program in a process of its own: the one fork and exec behind
// every starter of the test support. All the child needs is made before the
// fork, since between fork and exec only async-signal-safe calls are safe.

#include <sys/types.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

using Environment = std::vector<std::pair<std::string, std::string>>;

// What one of the started program's standard streams is.
struct Stream {
  enum class Kind {
    kInherited,   // the test's own
    kNull,        // /dev/null
    kFile,        // `path`, opened with `flags` (and `mode` when created)
    kClosed,      // no descriptor at all
    kBrokenPipe,  // a pipe whose reader has gone, with SIGPIPE as a shell leaves it
  };
  Kind kind = Kind::kInherited;
  std::string path = {};
  int flags = 0;
  mode_t mode = 0600;

  static Stream Inherited() { return {}; }
  static Stream Null() { return {.kind = Kind::kNull}; }
  static Stream File(std::string path, int flags, mode_t mode = 0600) {
    return {.kind = Kind::kFile, .path = std::move(path), .flags = flags, .mode = mode};
  }
  static Stream Closed() { return {.kind = Kind::kClosed}; }
  static Stream BrokenPipe() { return {.kind = Kind::kBrokenPipe}; }
};

struct SpawnUser {
  uid_t uid;
  gid_t gid;
};

struct SpawnOptions {
  // Added to the test's environment, after `unset` is taken out of it; with
  // `only_set`, the program's whole environment.
  Environment set = {};
  std::vector<std::string> unset = {};
  bool only_set = false;
  Stream input = Stream::Inherited();
  Stream output = Stream::Inherited();
  Stream errors = Stream::Inherited();
  // A descriptor of the test's that the program keeps, close-on-exec or not.
  int kept_descriptor = -1;
  // 0: a new process group the program leads; another: that group.
  std::optional<pid_t> process_group = {};
  // Runs as this user, with no supplementary groups.
  std::optional<SpawnUser> user = {};
  // SIGTERM when the test process ends, even one killed before its
  // destructors run; not run at all when the test has already gone.
  bool ends_with_test = false;
};

// Exit codes of a child that could not become the program.
inline constexpr int kSpawnNotRun = 127;
inline constexpr int kSpawnNoUser = 126;

// Runs `argv` (its first word looked up on PATH) in a process just forked,
// set up as `options` say; the child's pid, or -1 when the fork fails. The
// child exits with kSpawnNotRun when a stream cannot be set up or the
// program cannot be run, kSpawnNoUser when the user cannot be changed.
pid_t SpawnProcess(const std::vector<std::string>& argv, const SpawnOptions& options);

}  // namespace testsupport
