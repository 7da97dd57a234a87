/*
 * Reads a process's descriptors and counters from /proc, and changes its open-file limit through
 * the prlimit command. CPU ticks and context switches are running totals, so use over a stretch is
 * the difference of two readings; the resident size is a momentary value.
 */
#include "tests/faults/program_state.h"

#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>

namespace faults {
namespace {

std::optional<std::string> ReadWhole(const std::string& path) {
  std::ifstream in(path);
  if (!in)
    return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::uint64_t StatusField(const std::string& status, const std::string& name) {
  std::istringstream lines(status);
  std::string line;
  while (std::getline(lines, line)) {
    // The colon keeps a name from matching a longer one that begins with it. stoull skips the
    // blanks before the number and stops at the unit: "VmRSS:   5120 kB" gives 5120.
    if (line.starts_with(name + ":"))
      return std::stoull(line.substr(name.size() + 1));
  }
  return 0;
}

}  // namespace

int LowestFreeDescriptor(pid_t pid) {
  std::set<int> used;
  std::error_code error;
  for (const auto& entry :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    used.insert(std::stoi(entry.path().filename().string()));
  }
  // With 0, 1, 2 and 4 in use this stops at 3, the number the kernel would hand out next.
  int lowest = 0;
  while (used.count(lowest) != 0)
    ++lowest;
  return lowest;
}

bool LimitOpenFiles(pid_t pid, int limit) {
  // The soft limit alone: raising a hard limit again takes privileges.
  const std::string value = "--nofile=" + std::to_string(limit) + ":";
  const std::string target = std::to_string(pid);
  const pid_t child = fork();
  if (child < 0)
    return false;
  if (child == 0) {
    execlp("prlimit", "prlimit", "--pid", target.c_str(), value.c_str(),
           static_cast<char*>(nullptr));
    // Reached if prlimit could not be started: _exit leaves without flushing stdio buffers copied
    // from the parent, and 127 makes the parent return false.
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::optional<ProcessCounters> ReadCounters(pid_t pid) {
  const std::string dir = "/proc/" + std::to_string(pid);
  const auto stat = ReadWhole(dir + "/stat");
  const auto status = ReadWhole(dir + "/status");
  if (!stat || !status)
    return std::nullopt;
  // The command name may hold spaces; the fields after it are plain numbers.
  const auto after_name = stat->rfind(')');
  if (after_name == std::string::npos)
    return std::nullopt;
  std::istringstream fields(stat->substr(after_name + 2));
  std::string field;
  ProcessCounters counters;
  // utime and stime are the 14th and 15th fields; the first after the name is the 3rd.
  for (int number = 3; number <= 15 && fields >> field; ++number) {
    if (number == 14 || number == 15)
      counters.cpu_ticks += std::stoull(field);
  }
  counters.context_switches = StatusField(*status, "voluntary_ctxt_switches") +
                              StatusField(*status, "nonvoluntary_ctxt_switches");
  counters.peak_resident_kb = StatusField(*status, "VmHWM");
  counters.resident_kb = StatusField(*status, "VmRSS");
  return counters;
}

long ClockTicksPerSecond() {
  return sysconf(_SC_CLK_TCK);
}

}  // namespace faults
