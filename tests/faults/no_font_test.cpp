// With no font at all the window cannot be laid out: the program says so in
// one line and exits with status 1, having taken its form apart before the
// graphics library stopped (in a sanitized build, anything freed in the
// wrong order stops it with a report instead).

#include <gtest/gtest.h>

#include "tests/app/app_session.h"
#include "tests/faults/no_font.h"
#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace faults {
namespace {

TEST(NoFont, SaysSoAndExitsWithStatusOne) {
  testsupport::XSession session;
  const NoFontConfig fonts;
  testsupport::ChildProcess program({e2e::ProgramPath()}, {{"DISPLAY", session.DisplayName()},
                                                           {"FONTCONFIG_FILE", fonts.Path()}});
  const auto status = program.Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program did not exit";
  EXPECT_TRUE(status->exited) << "signal " << status->code << "\n" << program.Stderr();
  EXPECT_EQ(status->code, 1);
  EXPECT_EQ(program.Stderr(), kNoFontMessage);
}

}  // namespace
}  // namespace faults
