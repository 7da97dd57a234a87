/*
 * Finds processes by scanning /proc for an exact entry in their environment, and can narrow the
 * result by command name. The list is a snapshot, so a process in it may have ended by the time
 * the caller uses it.
 */
#include "tests/support/marked_processes.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace testsupport {
namespace {

// Entries in environ end with a NUL and are compared whole, so "A=1" does not match "A=12". A file
// that cannot be opened counts as no match.
bool EnvironmentHolds(const std::filesystem::path& process, const std::string& entry) {
  std::ifstream in(process / "environ", std::ios::binary);
  for (std::string item; std::getline(in, item, '\0');) {
    if (item == entry)
      return true;
  }
  return false;
}

std::string CommandOf(const std::filesystem::path& process) {
  std::ifstream comm(process / "comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

}  // namespace

std::vector<MarkedProcess> ProcessesWith(const std::string& entry) {
  std::vector<MarkedProcess> found;
  std::error_code ignored;
  for (const auto& process : std::filesystem::directory_iterator("/proc", ignored)) {
    const std::string pid = process.path().filename().string();
    // Skips names such as "self", which would list this process twice.
    if (pid.find_first_not_of("0123456789") != std::string::npos)
      continue;
    if (EnvironmentHolds(process.path(), entry))
      found.push_back({static_cast<pid_t>(std::stol(pid)), CommandOf(process.path())});
  }
  return found;
}

// Linux cuts the name in comm to 15 characters, so a longer command matches nothing.
std::vector<MarkedProcess> ProcessesWith(const std::string& entry, const std::string& command) {
  std::vector<MarkedProcess> named = ProcessesWith(entry);
  std::erase_if(named, [&](const MarkedProcess& process) { return process.command != command; });
  return named;
}

}  // namespace testsupport
