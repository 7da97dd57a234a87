#pragma once

// What a running program has cost so far, summed over all of its threads,
// from /proc.

#include <sys/types.h>

#include <cstdint>
#include <optional>

namespace appbench {

struct ProcessUsage {
  std::uint64_t context_switches = 0;  // voluntary + involuntary, every thread
  std::uint64_t involuntary = 0;       // of those, preemptions
  std::uint64_t cpu_ns = 0;            // time on a CPU, every thread
  std::uint64_t peak_resident_kb = 0;  // VmHWM
};

// nullopt once the program has gone.
std::optional<ProcessUsage> ReadUsage(pid_t pid);

}  // namespace appbench
