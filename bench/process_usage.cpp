/*
 * Adds up what a process has used from its entries under /proc: peak memory from the process's own
 * status file, context switches and CPU time thread by thread from its task directory. A file or
 * field that cannot be read counts as 0.
 */
#include "bench/process_usage.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace appbench {
namespace {

std::uint64_t StatusField(const std::filesystem::path& status, const std::string& name) {
  std::ifstream in(status);
  std::string line;
  while (std::getline(in, line)) {
    // The name has to start the line, so voluntary_ctxt_switches does not match the
    // nonvoluntary_ctxt_switches line.
    if (line.rfind(name + ":", 0) == 0)
      return std::stoull(line.substr(name.size() + 1));
  }
  return 0;
}

// The first field of schedstat: nanoseconds spent running.
std::uint64_t RunningNs(const std::filesystem::path& schedstat) {
  std::ifstream in(schedstat);
  std::uint64_t ns = 0;
  in >> ns;
  return ns;
}

}  // namespace

std::optional<ProcessUsage> ReadUsage(pid_t pid) {
  const std::filesystem::path dir = "/proc/" + std::to_string(pid);
  std::error_code error;
  ProcessUsage usage;
  usage.peak_resident_kb = StatusField(dir / "status", "VmHWM");
  for (const auto& task : std::filesystem::directory_iterator(dir / "task", error)) {
    const std::uint64_t involuntary =
        StatusField(task.path() / "status", "nonvoluntary_ctxt_switches");
    usage.context_switches +=
        StatusField(task.path() / "status", "voluntary_ctxt_switches") + involuntary;
    usage.involuntary += involuntary;
    usage.cpu_ns += RunningNs(task.path() / "schedstat");
  }
  // A peak of 0 means the status file gave no VmHWM, which is taken as a process that has gone.
  if (error || usage.peak_resident_kb == 0)
    return std::nullopt;
  return usage;
}

}  // namespace appbench
