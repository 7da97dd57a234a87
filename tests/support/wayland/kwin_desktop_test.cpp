// The KWin test desktop itself: what its pictures and its pointer show X
// clients, and that nothing of it outlives it.

// gtest comes before the X headers, whose macros (None, Bool) clash with it.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

namespace testsupport {
namespace {

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};
using Connection = std::unique_ptr<Display, CloseDisplay>;

class KWinDesktopTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const auto missing = MissingForKWin())
      GTEST_SKIP() << *missing << " is not installed";
    desktop_ = StartKWinDesktop(640, 480);
    display_.reset(XOpenDisplay(desktop_->XDisplayName().c_str()));
    ASSERT_NE(display_, nullptr);
  }

  // An unmanaged window of one colour, shown once the compositor shows it.
  ::Window ShowWindow(int x, int y, int width, int height, std::uint32_t colour) {
    Display* display = display_.get();
    XSetWindowAttributes attributes{};
    attributes.override_redirect = True;
    attributes.background_pixel = colour;
    const ::Window window =
        XCreateWindow(display, DefaultRootWindow(display), x, y, static_cast<unsigned>(width),
                      static_cast<unsigned>(height), 0, CopyFromParent, InputOutput, CopyFromParent,
                      CWOverrideRedirect | CWBackPixel, &attributes);
    XSelectInput(display, window, EnterWindowMask);
    XMapRaised(display, window);
    XSync(display, False);
    EXPECT_TRUE(WaitUntil([&] { return desktop_->Capture(x, y, 1, 1).pixels[0] == colour; }, 5s));
    return window;
  }

  std::unique_ptr<WaylandDesktop> desktop_;
  Connection display_;
};

// An odd width and a corner off the window's own: a picture laid out with
// the wrong stride, offset or byte order shows the edge elsewhere.
TEST_F(KWinDesktopTest, CaptureShowsAWindowsPixelsWhereItLies) {
  ShowWindow(100, 80, 40, 30, 0x336699);
  ShowWindow(140, 80, 20, 30, 0xCC8844);
  const Image image = desktop_->Capture(95, 75, 73, 41);
  ASSERT_EQ(image.width, 73);
  ASSERT_EQ(image.height, 41);
  ASSERT_EQ(image.pixels.size(), 73u * 41u);
  const auto expected = [](int x, int y) -> std::uint32_t {
    if (y < 80 || y >= 110 || x < 100 || x >= 160)
      return 0x000000;
    return x < 140 ? 0x336699 : 0xCC8844;
  };
  int wrong = 0;
  for (int y = 75; y < 75 + 41; ++y) {
    for (int x = 95; x < 95 + 73; ++x)
      wrong += image.At(x, y) != expected(x, y);
  }
  EXPECT_EQ(wrong, 0);
}

TEST_F(KWinDesktopTest, MovedPointerEntersTheWindowBelowIt) {
  const ::Window window = ShowWindow(200, 150, 50, 50, 0xFFFFFF);
  desktop_->MovePointer(10, 10);
  desktop_->MovePointer(225, 170);
  XEvent event;
  ASSERT_TRUE(WaitUntil(
      [&] { return XCheckTypedWindowEvent(display_.get(), window, EnterNotify, &event) == True; },
      5s));
  EXPECT_EQ(event.xcrossing.x, 25);
  EXPECT_EQ(event.xcrossing.y, 20);
  ::Window root, child;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  XQueryPointer(display_.get(), window, &root, &child, &root_x, &root_y, &window_x, &window_y,
                &mask);
  EXPECT_EQ(window_x, 25);
  EXPECT_EQ(window_y, 20);
}

// The compositor shows no pointer of its own in the pictures. The picture is
// judged only once a window mapped after the pointer arrived (MovePointer
// returns then) is seen: a frame with the pointer over the white window has
// been drawn by then.
TEST_F(KWinDesktopTest, CaptureLeavesThePointerOut) {
  ShowWindow(300, 200, 60, 60, 0xFFFFFF);
  desktop_->MovePointer(330, 230);
  ShowWindow(10, 10, 20, 20, 0x336699);
  const Image image = desktop_->Capture(300, 200, 60, 60);
  for (std::uint32_t pixel : image.pixels)
    ASSERT_EQ(pixel, 0xFFFFFFu);
}

// The display's lock file names the process that made its socket: the
// compositor, which then started Xwayland on it.
pid_t LockHolder(const std::string& display_name) {
  std::ifstream lock("/tmp/.X" + display_name.substr(1) + "-lock");
  pid_t pid = -1;
  lock >> pid;
  return pid;
}

std::string NameOf(pid_t pid) {
  std::ifstream comm("/proc/" + std::to_string(pid) + "/comm");
  std::string name;
  std::getline(comm, name);
  return name;
}

std::vector<pid_t> ChildrenOf(pid_t pid) {
  const std::string task = std::to_string(pid);
  std::ifstream children("/proc/" + task + "/task/" + task + "/children");
  std::vector<pid_t> pids;
  for (pid_t child; children >> child;)
    pids.push_back(child);
  return pids;
}

// A zombie counts as ended: nobody may be left to reap it.
bool Running(pid_t pid) {
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  if (!std::getline(stat, line))
    return false;
  const char state = line.at(line.rfind(')') + 2);
  return state != 'Z' && state != 'X';
}

TEST_F(KWinDesktopTest, StoppedDesktopLeavesNoProcessBehind) {
  const pid_t compositor = LockHolder(desktop_->XDisplayName());
  ASSERT_EQ(NameOf(compositor), "kwin_wayland");
  const auto children = ChildrenOf(compositor);
  const auto xwayland = std::find_if(children.begin(), children.end(),
                                     [](pid_t child) { return NameOf(child) == "Xwayland"; });
  ASSERT_NE(xwayland, children.end());
  ASSERT_TRUE(Running(*xwayland));
  display_.reset();
  desktop_.reset();
  EXPECT_FALSE(Running(compositor));
  EXPECT_FALSE(Running(*xwayland));
}

}  // namespace
}  // namespace testsupport
