/*
 * Compares the output names that platform::RandrOutputNames reads with those libXrandr reads from
 * the same server, so no expected names are written down. In the fixture's tests the program's
 * connection does the reading under test, while the session's own connection supplies the
 * reference and adds modes. The Xwayland test uses one connection for both.
 */
#include <gtest/gtest.h>

#include "platform/x11/randr_outputs.h"

#include <X11/Xatom.h>
#include <X11/extensions/Xrandr.h>

#include "platform/x11/x_connection.h"
#include "tests/platform/x11/x_loop_fixture.h"

namespace coretest {
namespace {

// The same names as the RandR client library reads them.
std::vector<std::string> LibraryOutputNames(Display* display) {
  std::vector<std::string> names;
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  // Failure gives an empty list, which would equal an empty result from the code under test. The
  // tests therefore check that their names are not empty before they compare.
  if (resources == nullptr)
    return names;
  for (int i = 0; i < resources->noutput; ++i) {
    XRROutputInfo* output = XRRGetOutputInfo(display, resources, resources->outputs[i]);
    if (output == nullptr)
      continue;
    // The length comes from the reply, not from a search for a closing NUL.
    names.emplace_back(output->name, static_cast<std::size_t>(output->nameLen));
    XRRFreeOutputInfo(output);
  }
  XRRFreeScreenResources(resources);
  return names;
}

// Gives the first output `count` modes of its own, so that its description
// holds a list of modes before the name.
void AddModes(Display* display, int count) {
  XRRScreenResources* resources = XRRGetScreenResourcesCurrent(display, DefaultRootWindow(display));
  ASSERT_NE(resources, nullptr);
  ASSERT_GT(resources->noutput, 0);
  for (int i = 0; i < count; ++i) {
    std::string name = "test-mode-" + std::to_string(i);
    XRRModeInfo mode{};
    mode.width = static_cast<unsigned>(640 + 16 * i);
    mode.height = 480;
    // The mode only borrows the string's buffer, so `name` has to live until XRRCreateMode has
    // sent it.
    mode.name = name.data();
    mode.nameLength = static_cast<unsigned>(name.size());
    const RRMode id = XRRCreateMode(display, DefaultRootWindow(display), &mode);
    XRRAddOutputMode(display, resources->outputs[0], id);
  }
  XRRFreeScreenResources(resources);
  // The added modes may still sit in this connection's buffer. The sync makes the server handle
  // them before the other connection asks for the outputs.
  XSync(display, False);
}

using RandrOutputsTest = XLoopTest;

TEST_F(RandrOutputsTest, AreTheNamesTheRandrLibraryReads) {
  Display* display = platform::XDisplay();
  const auto names = platform::RandrOutputNames(display, platform::XRoot());
  ASSERT_FALSE(names.empty()) << "Xvfb has a RandR output";
  EXPECT_EQ(names, LibraryOutputNames(session_.Connection()));
}

TEST_F(RandrOutputsTest, TheNameIsReadPastTheOutputsListOfModes) {
  AddModes(session_.Connection(), 3);
  const auto names = platform::RandrOutputNames(platform::XDisplay(), platform::XRoot());
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names, LibraryOutputNames(session_.Connection()));
}

// A failed request leaves the connection as it was: the next request and
// its reply still match up.
TEST_F(RandrOutputsTest, AWindowThatIsNoneHasNoOutputsAndTheConnectionGoesOn) {
  Display* display = platform::XDisplay();
  const ::Window no_window = platform::XRoot() + 0x7777;
  EXPECT_TRUE(platform::RandrOutputNames(display, no_window).empty());
  EXPECT_EQ(platform::RandrOutputNames(display, platform::XRoot()),
            LibraryOutputNames(session_.Connection()));
  // WM_NAME is a predefined atom, so the right answer is known beforehand. A reply left over from
  // the failed request would show up here as a wrong value.
  EXPECT_EQ(XInternAtom(display, "WM_NAME", True), XA_WM_NAME);
}

TEST(RandrOutputsOnXwayland, AreTheXwaylandOutputsTheRandrLibraryReads) {
  // Both programs are needed for this session, so the test is skipped when either is missing.
  for (const char* program : {"weston", "Xwayland"}) {
    if (!testsupport::Installed(program))
      GTEST_SKIP() << program << " is not installed";
  }
  testsupport::XSession session({.window_manager = false, .xwayland = true});
  Display* display = session.Connection();
  const auto names = platform::RandrOutputNames(display, DefaultRootWindow(display));
  ASSERT_FALSE(names.empty());
  EXPECT_EQ(names, LibraryOutputNames(display));
  // The prefix shows that the names came from Xwayland and not from another X server.
  EXPECT_TRUE(names.front().starts_with("XWAYLAND")) << names.front();
}

}  // namespace
}  // namespace coretest
