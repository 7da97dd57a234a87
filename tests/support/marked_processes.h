#pragma once

// Finding what a test started by an entry it put in the environment, as
// every process started from it inherits.

#include <sys/types.h>

#include <string>
#include <vector>

namespace testsupport {

struct MarkedProcess {
  pid_t pid = 0;
  std::string command;  // its name, as /proc/PID/comm gives it
};

// Every process whose environment holds `entry` ("NAME=value") whole.
std::vector<MarkedProcess> ProcessesWith(const std::string& entry);
// Those of them named `command`.
std::vector<MarkedProcess> ProcessesWith(const std::string& entry, const std::string& command);

}  // namespace testsupport
