#pragma once

// What the kernel tells about a running program, from /proc.

#include <sys/types.h>

#include <cstdint>
#include <optional>
#include <string>

namespace faults {

// The number the program's next new file descriptor would get.
int LowestFreeDescriptor(pid_t pid);

// Sets the program's soft limit on open files (via prlimit).
bool LimitOpenFiles(pid_t pid, int limit);

struct ProcessCounters {
  std::uint64_t cpu_ticks = 0;         // user + system, in clock ticks
  std::uint64_t context_switches = 0;  // voluntary + involuntary
  std::uint64_t peak_resident_kb = 0;  // VmHWM
  std::uint64_t resident_kb = 0;       // VmRSS
};
std::optional<ProcessCounters> ReadCounters(pid_t pid);
long ClockTicksPerSecond();

}  // namespace faults
