// gtest comes before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/marked_processes.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// The screen's size; its last pixel is therefore at 1279,1023.
constexpr int kWidth = 1280;
constexpr int kHeight = 1024;

struct XClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, XClose>;

Connection Connect(const WaylandDesktop& desktop) {
  // Xlib reads its settings from the process's own environment, so they must be in place before
  // XOpenDisplay.
  for (const auto& [name, value] : desktop.XClientEnvironment())
    setenv(name.c_str(), value.c_str(), 1);
  Connection display(XOpenDisplay(desktop.XDisplayName().c_str()));
  if (!display)
    throw std::runtime_error("cannot connect to " + desktop.XDisplayName());
  return display;
}

// A window the shell shows as it is, at the place asked, with no frame.
::Window ShowPlainWindow(Display* display, int x, int y, int width, int height,
                         unsigned long colour, long events = 0) {
  XSetWindowAttributes attributes{};
  attributes.override_redirect = True;
  attributes.background_pixel = colour;
  attributes.event_mask = events;
  const ::Window window =
      XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                    static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                    CWOverrideRedirect | CWBackPixel | CWEventMask, &attributes);
  XMapWindow(display, window);
  // Returns once the server has handled the requests. The shell paints the window later, so
  // callers poll the capture for its colour.
  XSync(display, False);
  return window;
}

::Window ShowChild(Display* display, ::Window parent, int x, int y, int width, int height,
                   unsigned long colour) {
  // The position is relative to the parent's corner, not to the screen.
  const ::Window child = XCreateSimpleWindow(display, parent, x, y, static_cast<unsigned>(width),
                                             static_cast<unsigned>(height), 0, 0, colour);
  XMapWindow(display, child);
  XSync(display, False);
  return child;
}

// One desktop serves the whole suite, while each test gets its own X connection. Windows left by a
// test would stay in the next one's picture for as long as their connection lives, so tests
// destroy what they show.
class GnomeShellDesktopTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Stays null when a program is missing; SetUp then skips before anything dereferences it.
    if (!MissingForGnomeShell())
      desktop_ = StartGnomeShellDesktop(kWidth, kHeight).release();
  }
  static void TearDownTestSuite() {
    delete desktop_;
    desktop_ = nullptr;
  }
  void SetUp() override {
    // A skip in SetUp also keeps the test's body from running.
    if (const auto missing = MissingForGnomeShell())
      GTEST_SKIP() << *missing << " is not installed";
    x_ = Connect(*desktop_);
  }

  static WaylandDesktop* desktop_;
  Connection x_;
};

WaylandDesktop* GnomeShellDesktopTest::desktop_ = nullptr;

// Four colours that differ in every channel, one per quarter, so that a
// picture read a pixel off, or with its channels swapped, cannot match.
TEST_F(GnomeShellDesktopTest, CaptureHoldsEachPixelWhereXPutsIt) {
  constexpr int kX = 301, kY = 203, kW = 40, kH = 30;
  const ::Window window = ShowPlainWindow(x_.get(), kX, kY, kW, kH, 0x102030);
  ShowChild(x_.get(), window, kW / 2, 0, kW / 2, kH / 2, 0xC08040);
  ShowChild(x_.get(), window, 0, kH / 2, kW / 2, kH / 2, 0x4080C0);
  ShowChild(x_.get(), window, kW / 2, kH / 2, kW / 2, kH / 2, 0xF0E0D0);
  // Each quarter is 20 by 15. At 320,203 the offset 19 is still left, giving 0x102030; at 321,203
  // the offset 20 is right, giving 0xC08040.
  const auto expected = [&](int x, int y) -> std::uint32_t {
    const bool right = x - kX >= kW / 2;
    const bool bottom = y - kY >= kH / 2;
    return bottom ? (right ? 0xF0E0D0u : 0x4080C0u) : (right ? 0xC08040u : 0x102030u);
  };
  // Rewritten by each failed poll, so the message tells what was wrong in the last picture.
  std::string difference;
  const bool shown = WaitUntil(
      [&] {
        const Image image = desktop_->Capture(kX, kY, kW, kH);
        // Checked first, since the loops below ask for pixels of exactly this area.
        if (image.x != kX || image.y != kY || image.width != kW || image.height != kH) {
          difference = "the picture is not of the area asked";
          return false;
        }
        for (int y = kY; y < kY + kH; ++y) {
          for (int x = kX; x < kX + kW; ++x) {
            if (image.At(x, y) != expected(x, y)) {
              std::ostringstream out;
              out << "at " << x << "," << y << ": " << std::hex << image.At(x, y);
              difference = out.str();
              return false;
            }
          }
        }
        return true;
      },
      10s, 20ms);
  EXPECT_TRUE(shown) << difference;
  XDestroyWindow(x_.get(), window);
  XSync(x_.get(), False);
}

TEST_F(GnomeShellDesktopTest, CaptureReachesTheScreensLastPixelAndNoFurther) {
  // Covers 1270 to 1279 across and 1014 to 1023 down, the screen's bottom right corner.
  const ::Window window = ShowPlainWindow(x_.get(), kWidth - 10, kHeight - 10, 10, 10, 0x00FF00);
  EXPECT_TRUE(WaitUntil(
      [&] { return desktop_->Capture(kWidth - 1, kHeight - 1, 1, 1).pixels.front() == 0x00FF00u; },
      10s, 20ms));
  // Two pixels from 1279 would need column 1280, one past the edge. The capture above has already
  // worked, so a throw here comes from the area and not from a desktop that cannot be captured.
  EXPECT_THROW(desktop_->Capture(kWidth - 1, kHeight - 1, 2, 1), std::runtime_error);
  EXPECT_THROW(desktop_->Capture(-1, 0, 4, 4), std::runtime_error);
  XDestroyWindow(x_.get(), window);
  XSync(x_.get(), False);
}

struct Arrival {
  ::Window window = 0;
  int x = 0, y = 0;  // on the screen
  bool operator==(const Arrival&) const = default;
};

// Waits a few seconds for the pointer to cross into, or move in, `window`
// at (x, y); an earlier move's events may come first. The last arrival
// seen, if any.
std::optional<Arrival> WaitForArrival(Display* display, const Arrival& wanted) {
  std::optional<Arrival> last;
  WaitUntil(
      [&] {
        // An empty `last` is unequal to any arrival, so reading starts with the first event.
        // XPending keeps XNextEvent from blocking, and the loop stops at the wanted arrival,
        // leaving later events queued.
        while (XPending(display) > 0 && last != wanted) {
          XEvent event;
          XNextEvent(display, &event);
          if (event.type == EnterNotify)
            last = Arrival{event.xcrossing.window, event.xcrossing.x_root, event.xcrossing.y_root};
          if (event.type == MotionNotify)
            last = Arrival{event.xmotion.window, event.xmotion.x_root, event.xmotion.y_root};
        }
        return last == wanted;
      },
      5s);
  return last;
}

// Back and forth between two windows and within one: each move arrives
// where it was sent, as X clients see pointers arrive.
TEST_F(GnomeShellDesktopTest, PointerArrivesWhereItIsMovedInWhicheverWindowIsThere) {
  // Crossing into a window sends an enter event, while a move inside it sends only motion, so both
  // are needed.
  const long events = EnterWindowMask | PointerMotionMask;
  const ::Window left = ShowPlainWindow(x_.get(), 100, 500, 200, 100, 0xFF0000, events);
  const ::Window right = ShowPlainWindow(x_.get(), 700, 520, 200, 100, 0x0000FF, events);
  // The windows cover 100 to 299 by 500 to 599 and 700 to 899 by 520 to 619. So 899,619 is the
  // right one's last pixel, and the step to 898,619 is a move of one pixel with no crossing.
  const struct {
    int x, y;
    ::Window window;
  } kMoves[] = {
      {150, 550, left}, {800, 600, right}, {101, 501, left}, {899, 619, right}, {898, 619, right},
  };
  // Before the window mapped last is on the screen, a move could find nothing there to enter.
  ASSERT_TRUE(WaitUntil([&] { return desktop_->Capture(800, 600, 1, 1).pixels[0] == 0x0000FFu; },
                        10s, 20ms));
  for (const auto& move : kMoves) {
    desktop_->MovePointer(move.x, move.y);
    const Arrival wanted{move.window, move.x, move.y};
    // With no arrival there is nothing to compare and the test stops; a wrong one is reported and
    // the remaining moves still run.
    const auto last = WaitForArrival(x_.get(), wanted);
    ASSERT_TRUE(last) << "nothing arrived at " << move.x << "," << move.y;
    EXPECT_EQ(*last, wanted) << "moved to " << move.x << "," << move.y << ", last seen at "
                             << last->x << "," << last->y;
  }
  XDestroyWindow(x_.get(), left);
  XDestroyWindow(x_.get(), right);
  XSync(x_.get(), False);
}

// Whether a process runs with this environment variable, as whatever the
// desktop started would.
bool AnyProcessWith(const std::string& variable) {
  return !ProcessesWith(variable).empty();
}

TEST(GnomeShellDesktopStopTest, LeavesNoProcessOrFolderBehind) {
  if (const auto missing = MissingForGnomeShell())
    GTEST_SKIP() << *missing << " is not installed";
  // A desktop of its own rather than the suite's, since the test has to destroy it and look at
  // what is left.
  auto desktop = StartGnomeShellDesktop(kWidth, kHeight);
  const auto environment = desktop->XClientEnvironment();
  ASSERT_EQ(environment.size(), 1u);
  // The one variable's value is a path inside the desktop's runtime folder: a value of /tmp/a/b
  // would give the folder /tmp/a and the marker XDG_RUNTIME_DIR=/tmp/a.
  const std::filesystem::path folder =
      std::filesystem::path(environment.front().second).parent_path();
  const std::string marker = "XDG_RUNTIME_DIR=" + folder.string();
  // Shows that the marker does find the desktop's processes; otherwise finding none afterwards
  // would prove nothing.
  ASSERT_TRUE(AnyProcessWith(marker));
  // Both checks follow without polling, so the destructor must have ended the processes and
  // removed the folder by the time it returns.
  desktop.reset();

  EXPECT_FALSE(std::filesystem::exists(folder));
  EXPECT_FALSE(AnyProcessWith(marker));
}

}  // namespace
}  // namespace testsupport
