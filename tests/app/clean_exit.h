#pragma once

#include <gtest/gtest.h>

#include <chrono>

#include "tests/app/app_session.h"
#include "tests/support/child_process.h"

namespace e2e {

// Closes the window as the user would and checks that the program ends as a
// well-behaved one does: promptly, with status 0 and nothing on stderr.
inline testing::AssertionResult ClosesCleanly(
    AppSession& app, std::chrono::milliseconds bound = testsupport::kExitBound) {
  app.Close();
  const auto status = app.Program().Wait(bound);
  if (!status)
    return testing::AssertionFailure() << "the program did not exit";
  if (!status->exited)
    return testing::AssertionFailure() << "ended by signal " << status->code;
  if (status->code != 0)
    return testing::AssertionFailure() << "exit status " << status->code;
  const std::string error = app.Program().Stderr();
  if (!error.empty())
    return testing::AssertionFailure() << "it said: " << error;
  return testing::AssertionSuccess();
}

}  // namespace e2e
