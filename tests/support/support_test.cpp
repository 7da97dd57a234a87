// gtest comes before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xutil.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/support/child_process.h"
#include "tests/support/marked_processes.h"
#include "tests/support/spawn_process.h"
#include "tests/support/x_session.h"

namespace testsupport {
namespace {

// Both sessions live until the end of the test, so the names are compared while both displays are
// in use.
TEST(XSessionTest, TwoSessionsGetTheirOwnDisplays) {
  XSession first({.window_manager = false});
  XSession second({.window_manager = false});
  EXPECT_NE(first.DisplayName(), second.DisplayName());
}

TEST(XSessionTest, WindowManagerFramesAMappedWindowAndCaptureSeesItsColour) {
  XSession session;
  Display* display = session.Connection();
  // A window of 60 by 40 with no border, so its whole area shows the background colour that the
  // capture looks for.
  const ::Window window =
      XCreateSimpleWindow(display, session.Root(), 100, 100, 60, 40, 0, 0, 0x336699);
  XStoreName(display, window, "probe");
  XMapWindow(display, window);
  XSync(display, False);

  ASSERT_TRUE(FindWindowByName(display, "probe"));
  // A window manager that frames a window makes it a child of the frame, so its parent stops being
  // the root. That happens some time after the map request, hence the polling.
  const bool framed = WaitUntil(
      [&] {
        ::Window root, parent, *children = nullptr;
        unsigned count = 0;
        // Xlib allocates the list of children on each call, so each poll frees it; with no
        // children the pointer stays null.
        XQueryTree(display, window, &root, &parent, &children, &count);
        if (children)
          XFree(children);
        return parent != root;
      },
      5s);
  EXPECT_TRUE(framed);
  ASSERT_TRUE(WaitUntil(
      [&] {
        // The place is asked for on every poll, since framing can shift the window away from
        // 100,100. The pixel taken is the middle of the 60 by 40 area, and At takes screen
        // coordinates, not ones relative to the picture.
        const ScreenRect area = ClientAreaOnScreen(display, window);
        const Image image = session.Capture(area.x + 30, area.y + 20, 1, 1);
        return image.At(area.x + 30, area.y + 20) == 0x336699u;
      },
      5s));
}

// A translucent window shows blended over what lies beneath only through a
// compositing manager; the capture sees the screen it paints.
TEST(XSessionTest, CompositorCanStopAndStartAndCaptureSeesItsBlending) {
  XSession session({.window_manager = false, .compositor = true});
  Display* display = session.Connection();
  // By convention the compositing manager of screen 0 owns this selection; an owner of 0 (None)
  // means that none is running.
  const Atom selection = XInternAtom(display, "_NET_WM_CM_S0", False);
  EXPECT_TRUE(session.HasCompositor());
  EXPECT_NE(XGetSelectionOwner(display, selection), 0u);

  XSetWindowAttributes under{};
  under.override_redirect = True;
  under.background_pixel = 0x336699;
  const ::Window below =
      XCreateWindow(display, session.Root(), 100, 100, 60, 40, 0, CopyFromParent, InputOutput,
                    CopyFromParent, CWOverrideRedirect | CWBackPixel, &under);
  XMapRaised(display, below);
  XVisualInfo argb;
  // Only a visual of depth 32 leaves room for alpha beside the three colour channels.
  ASSERT_TRUE(XMatchVisualInfo(display, DefaultScreen(display), 32, TrueColor, &argb));
  XSetWindowAttributes over{};
  over.override_redirect = True;
  // A window whose visual differs from its parent's needs a colormap and a border pixel of its
  // own. The defaults are taken from the parent, and the server would refuse the window with
  // BadMatch.
  over.colormap = XCreateColormap(display, session.Root(), argb.visual, AllocNone);
  over.border_pixel = 0;
  over.background_pixel = 0x80000000;  // black at half alpha, premultiplied
  // Covers 110 to 129 both ways, wholly inside the window below, so the pixel at 120,120 has both
  // windows under it.
  const ::Window above =
      XCreateWindow(display, session.Root(), 110, 110, 20, 20, 0, 32, InputOutput, argb.visual,
                    CWOverrideRedirect | CWColormap | CWBorderPixel | CWBackPixel, &over);
  XMapRaised(display, above);
  XSync(display, False);
  // Black at alpha 0x80 lets 127/255 of the colour beneath through: 0x33 (51) becomes 25 or 0x19,
  // 0x66 (102) becomes 51 or 0x33, 0x99 (153) becomes 76 or 0x4C. An unblended picture would hold
  // 0x336699 or black instead.
  const auto blended = [&] {
    const std::uint32_t pixel = session.Capture(120, 120, 1, 1).At(120, 120);
    return ((pixel >> 16) & 0xFF) == 0x19 && ((pixel >> 8) & 0xFF) == 0x33 &&
           (pixel & 0xFF) == 0x4C;
  };
  EXPECT_TRUE(WaitUntil(blended, 5s)) << std::hex << session.Capture(120, 120, 1, 1).At(120, 120);

  // The owner is checked without polling after both calls, so stopping and starting must each
  // return only once the selection has changed hands.
  session.StopCompositor();
  EXPECT_FALSE(session.HasCompositor());
  EXPECT_EQ(XGetSelectionOwner(display, selection), 0u);
  session.StartCompositor();
  EXPECT_NE(XGetSelectionOwner(display, selection), 0u);
  // Zero width and height reach to the window's edges, so the whole background is painted again
  // and the new compositor has fresh content to blend.
  XClearArea(display, above, 0, 0, 0, 0, False);
  XSync(display, False);
  EXPECT_TRUE(WaitUntil(blended, 5s));
}

// The processes whose environment holds `entry`, by their command names.
std::vector<std::string> CommandsWith(const std::string& entry) {
  // One name for each process, repeats kept, so comparing with an exact list also checks how many
  // processes there are.
  std::vector<std::string> found;
  for (const MarkedProcess& process : testsupport::ProcessesWith(entry))
    found.push_back(process.command);
  return found;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
  return std::find(names.begin(), names.end(), name) != names.end();
}

struct OutlivingCase {
  // Becomes part of the test's name, in which gtest takes only letters, digits and underscores.
  const char* name;
  XSessionOptions options;
  // Programs of the session's own that must carry its marker while it runs.
  std::vector<std::string> marked;
  // gtest finds this by argument-dependent lookup and prints the name in place of the object's raw
  // bytes.
  friend void PrintTo(const OutlivingCase& c, std::ostream* os) { *os << c.name; }
};

class SessionLeavesNothingRunning : public ::testing::TestWithParam<OutlivingCase> {};

// Only this session's programs carry its marker, so a parallel test's on a
// reused display number are not counted.
TEST_P(SessionLeavesNothingRunning, NothingTheSessionStartedOutlivesIt) {
  const OutlivingCase& c = GetParam();
  // The checks come before any session starts. The case without Wayland runs its window manager
  // through dbus-run-session, so that program is what it needs.
  if (c.options.wayland != Wayland::kNone) {
    if (const auto missing = MissingFor(c.options.wayland))
      GTEST_SKIP() << *missing << " is missing";
  } else if (!Installed("dbus-run-session")) {
    GTEST_SKIP() << "dbus-run-session is not installed";
  }
  // Declared outside the block because it is needed after the session's destructor has run at the
  // block's end.
  std::string marker;
  {
    XSession session(c.options);
    marker = session.MarkerEntry();
    // Without this look at the running session, the last check would also pass if nothing had ever
    // carried the marker.
    const std::vector<std::string> running = CommandsWith(marker);
    for (const std::string& program : c.marked)
      EXPECT_TRUE(Contains(running, program))
          << program << " not among " << testing::PrintToString(running);
  }
  // Polled, since a process told to end may still be listed for a moment after the destructor
  // returns.
  EXPECT_TRUE(WaitUntil([&] { return CommandsWith(marker).empty(); }, kExitBound))
      << "left running: " << testing::PrintToString(CommandsWith(marker));
}

// A window manager started through dbus-run-session, as GNOME's and KDE's
// are here: the session bus it brings up goes with the session. A Wayland
// desktop's compositor and the Xwayland it starts go with theirs.
INSTANTIATE_TEST_SUITE_P(
    Sessions, SessionLeavesNothingRunning,
    ::testing::Values(OutlivingCase{"WindowManagerOnItsOwnBus",
                                    {.window_manager_command = {"dbus-run-session", "--", "openbox",
                                                                "--sm-disable"}},
                                    {"dbus-daemon", "openbox"}},
                      OutlivingCase{"Sway", {.wayland = Wayland::kSway}, {"sway", "Xwayland"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(XSessionTest, EachSessionMarksItsOwnPrograms) {
  XSession first({.window_manager = false});
  XSession second({.window_manager = false});
  EXPECT_NE(first.MarkerEntry(), second.MarkerEntry());
  // The exact list proves two things: without a window manager the server is the one marked
  // program, and the second session's Xvfb, running at the same time, is not counted.
  EXPECT_EQ(CommandsWith(first.MarkerEntry()), std::vector<std::string>{"Xvfb"});
}

TEST(ChildProcessTest, ReportsExitCodeAndOutput) {
  ChildProcess child({"sh", "-c", "echo out; echo err >&2; exit 3"});
  const auto status = child.Wait(kExitBound);
  // Stops the test before an empty result is dereferenced below.
  ASSERT_TRUE(status);
  EXPECT_TRUE(status->exited);
  EXPECT_EQ(status->code, 3);
  EXPECT_EQ(child.Stdout(), "out\n");
  EXPECT_EQ(child.Stderr(), "err\n");
}

struct SpawnCase {
  const char* name;
  std::string script;  // run by sh, its output going to the case's file
  // The loop replaces `output` and `errors`, so a case sets only the other options.
  SpawnOptions options;
  std::string output;  // what the file holds once it has ended
};

// What a program started through the one fork-and-exec helper sees.
TEST(SpawnProcessTest, TheProgramGetsWhatTheOptionsSay) {
  // Set before the first spawn, since SpawnProcess reads the test's environment at each call.
  setenv("HOVERPULSE_SPAWN_PROBE", "test", 1);
  // The process id keeps test processes running at the same time out of each other's file.
  const std::string file = "/tmp/hoverpulse-spawn-" + std::to_string(getpid());
  const Stream truncated = Stream::File(file, O_WRONLY | O_CREAT | O_TRUNC);
  // In the scripts, ${NAME-unset} prints "unset" only for a variable that does not exist, not for
  // an empty one. The fifth field of /proc/PID/stat is the process group; splitting at spaces
  // finds it because the command name, sh, has none.
  const std::vector<SpawnCase> cases = {
      {.name = "variables set and unset",
       .script = "echo \"$ADDED:${HOVERPULSE_SPAWN_PROBE-unset}\"",
       .options = {.set = {{"ADDED", "1"}}, .unset = {"HOVERPULSE_SPAWN_PROBE"}},
       .output = "1:unset\n"},
      {.name = "the test's environment kept",
       .script = "echo \"$HOVERPULSE_SPAWN_PROBE\"",
       .options = {},
       .output = "test\n"},
      {.name = "only the variables set",
       .script = "echo \"$ONLY:${HOVERPULSE_SPAWN_PROBE-unset}\"",
       .options = {.set = {{"ONLY", "2"}}, .only_set = true},
       .output = "2:unset\n"},
      {.name = "output and errors into one file, in turn",
       .script = "echo out; echo err >&2",
       .options = {},
       .output = "out\nerr\n"},
      {.name = "a process group of its own",
       .script = "read -r pid name state ppid group rest < /proc/$$/stat; "
                 "[ \"$group\" = \"$$\" ] && echo leads",
       .options = {.process_group = 0},
       .output = "leads\n"},
      {.name = "the test's process group",
       .script = "read -r pid name state ppid group rest < /proc/$$/stat; "
                 "[ \"$group\" = \"$(ps -o pgid= -p $PPID | tr -d ' ')\" ] && echo joins",
       .options = {},
       .output = "joins\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SpawnOptions options = c.options;
    options.output = truncated;
    // The same path as `output`, so the child opens it once and both streams share an offset.
    // Opened twice, each would write from 0 and "err" would land on top of "out".
    options.errors = truncated;
    // sh is looked up on the test's own PATH, so it is found even when the child's environment
    // holds only the variables set.
    const pid_t pid = SpawnProcess({"sh", "-c", c.script}, options);
    // A failed fork gives -1, which waitpid would take to mean any child.
    ASSERT_GT(pid, 0);
    int status = 0;
    // Waiting first makes sure the script has written everything before the file is read.
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    std::ifstream in(file);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), c.output);
  }
  unlink(file.c_str());
  unsetenv("HOVERPULSE_SPAWN_PROBE");
}

}  // namespace
}  // namespace testsupport
