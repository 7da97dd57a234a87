/*
 * Builds a client's environment from the desktop's own variables, the invisible cursor theme and
 * the sanitizer options.
 */
#include "tests/support/native_program_environment.h"

#include <cstdlib>
#include <string>

namespace testsupport {

WaylandDesktop::ClientEnvironment NativeProgramEnvironment(const WaylandDesktop& desktop,
                                                           const InvisibleCursorTheme& cursors) {
  auto environment = desktop.WaylandClientEnvironment();
  for (auto& variable : cursors.Environment())
    environment.set.push_back(std::move(variable));
  const char* leak_options = std::getenv("LSAN_OPTIONS");
  // Added after the caller's own options, because the last setting of a repeated option wins.
  environment.set.emplace_back(
      "LSAN_OPTIONS", std::string(leak_options ? leak_options : "") + ":print_suppressions=0");
  return environment;
}

}  // namespace testsupport
