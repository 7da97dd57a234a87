/*
 * Chooses the desktop a fault test runs on and judges how the program ends there: a native drawing
 * path gets the Sway desktop, any other the X one, and callers see just the common interface.
 */
#include "tests/faults/program_desktop.h"

#include "tests/faults/sway_program_desktop.h"
#include "tests/faults/x_program_desktop.h"

namespace faults {

std::unique_ptr<ProgramDesktop> StartProgramDesktop(const e2e::DrawingPath& path) {
  if (path.native)
    return std::make_unique<SwayProgramDesktop>(
        NativeStart{.screen_width = path.options.width, .screen_height = path.options.height});
  return std::make_unique<XProgramDesktop>(path.options);
}

testing::AssertionResult ClosesCleanly(ProgramDesktop& desktop, std::chrono::milliseconds bound) {
  desktop.Close();
  auto& program = desktop.Program();
  const auto status = program.Wait(bound);
  if (!status)
    return testing::AssertionFailure() << "the program did not exit";
  // The code is a signal number when the program did not exit by itself, so this comes before the
  // status check.
  if (!status->exited)
    return testing::AssertionFailure() << "ended by signal " << status->code;
  if (status->code != 0)
    return testing::AssertionFailure() << "exit status " << status->code;
  const std::string error = program.Stderr();
  if (!error.empty())
    return testing::AssertionFailure() << "it said: " << error;
  return testing::AssertionSuccess();
}

}  // namespace faults
