// Each headless desktop started without Xwayland, showing a native Wayland
// client: found, pictured and pointed at as the program's own native
// windows will be.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>

#include "tests/support/child_process.h"
#include "tests/support/marked_processes.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// The expected look of the test client: a window of 202x72 in the background colour, with a black
// square covering (100, 30) to (109, 39). SquareAt, FindInCapture and the corner checks rely on
// it.
constexpr int kClientWidth = 202;
constexpr int kClientHeight = 72;
constexpr int kSquareX = 100;
constexpr int kSquareY = 30;
constexpr int kSquareSize = 10;
constexpr std::uint32_t kBackground = 0xF0F0F0;
constexpr std::uint32_t kBlack = 0x000000;
constexpr const char* kAppId = "hoverpulse-native-probe";

struct DesktopCase {
  const char* name;
  Wayland desktop;
};

// googletest finds this by its name and prints the row's name in place of its raw bytes.
void PrintTo(const DesktopCase& row, std::ostream* out) {
  *out << row.name;
}

const DesktopCase kDesktops[] = {
    {"Sway", Wayland::kSway},
    {"Weston", Wayland::kWeston},
    {"GnomeShell", Wayland::kGnomeShell},
    {"KWin", Wayland::kKWin},
};

// Whether the square's top-left corner is at (x, y) of the picture: black
// inside, the background just outside.
bool SquareAt(const Image& image, int x, int y) {
  // Positions are those of the screen, not of the picture. Contains() comes first because the
  // points just outside the square may fall off the picture.
  const auto in = [&](int dx, int dy) {
    return image.Contains(x + dx, y + dy) && image.At(x + dx, y + dy) == kBlack;
  };
  const auto around = [&](int dx, int dy) {
    return image.Contains(x + dx, y + dy) && image.At(x + dx, y + dy) == kBackground;
  };
  const int last = kSquareSize - 1;
  // For a square at (100, 30) the corners (100, 30), (109, 30), (100, 39) and (109, 39) must be
  // black, and (99, 30), (100, 29), (110, 39) and (109, 40) background. A larger or shifted black
  // area fails on at least one of them.
  return in(0, 0) && in(last, 0) && in(0, last) && in(last, last) && around(-1, 0) &&
         around(0, -1) && around(kSquareSize, last) && around(last, kSquareSize);
}

// Where the client's content lies, found by its square in a picture of
// the whole screen.
std::optional<WindowArea> FindInCapture(WaylandDesktop& desktop) {
  const Image screen = desktop.Capture(0, 0, kScreenWidth, kScreenHeight);
  for (int y = 0; y < kScreenHeight; ++y) {
    for (int x = 0; x < kScreenWidth; ++x) {
      if (screen.At(x, y) == kBlack && SquareAt(screen, x, y))
        return WindowArea{x - kSquareX, y - kSquareY, kClientWidth, kClientHeight};
    }
  }
  return std::nullopt;
}

class NativeDesktopTest : public testing::TestWithParam<DesktopCase> {
 protected:
  void SetUp() override {
    if (const auto missing = MissingFor(GetParam().desktop))
      GTEST_SKIP() << GetParam().name << " desktop: " << *missing << " is not installed";
    // The same name and value go into the desktop's environment below, so its processes can be
    // told from others on the machine. The process id keeps test runs going on side by side apart.
    mark_ = "HOVERPULSE_NATIVE_DESKTOP_TEST=" + std::to_string(getpid());
    desktop_ = StartWaylandDesktop(GetParam().desktop, kScreenWidth, kScreenHeight,
                                   {{"HOVERPULSE_NATIVE_DESKTOP_TEST", std::to_string(getpid())}},
                                   {.xwayland = false});
    const auto environment = desktop_->WaylandClientEnvironment();
    client_.emplace(std::vector<std::string>{HOVERPULSE_NATIVE_TEST_CLIENT, kAppId, "probe"},
                    environment.set, environment.unset);
  }

  // Empty both when the client ended and when 30 seconds passed without it showing.
  std::optional<WindowArea> WaitForClient() {
    std::optional<WindowArea> where;
    WaitUntil(
        [&] {
          // Ends the wait at once for a client that has died; `where` is still empty then, which
          // the test reports with the client's errors.
          if (!client_->Running())
            return true;
          where = desktop_->FindWindow(kAppId);
          // The picture is searched only when the desktop did not report the window itself.
          if (!where)
            where = FindInCapture(*desktop_);
          return where.has_value();
        },
        30s, 50ms);
    return where;
  }

  std::string mark_;
  // Declared before the client, so that it is destroyed after it and the client never outlives its
  // compositor.
  std::unique_ptr<WaylandDesktop> desktop_;
  std::optional<ChildProcess> client_;
};

TEST_P(NativeDesktopTest, ShowsANativeClientWithoutXwayland) {
  // Without Xwayland there is no X display to name, and DISPLAY must be removed for clients so
  // that none falls back to an X server of the surrounding session.
  EXPECT_THROW(desktop_->XDisplayName(), std::logic_error);
  const auto environment = desktop_->WaylandClientEnvironment();
  EXPECT_NE(std::find(environment.unset.begin(), environment.unset.end(), "DISPLAY"),
            environment.unset.end());

  const auto where = WaitForClient();
  ASSERT_TRUE(where) << "the client never showed; it said: " << client_->Stderr();
  EXPECT_EQ(where->width, kClientWidth);
  EXPECT_EQ(where->height, kClientHeight);

  // Taken afresh at the place found, so a position from FindWindow is checked against the pixels
  // as well.
  const Image picture = desktop_->Capture(where->x, where->y, kClientWidth, kClientHeight);
  EXPECT_TRUE(SquareAt(picture, where->x + kSquareX, where->y + kSquareY))
      << "no square at " << kSquareX << "," << kSquareY << " of the window at " << where->x << ","
      << where->y;
  // The corners (0, 0), (201, 0), (0, 71) and (201, 71) must show the client's own background,
  // which fails if the area found is off or something covers its edge.
  for (const auto& [x, y] : {std::pair{0, 0},
                             {kClientWidth - 1, 0},
                             {0, kClientHeight - 1},
                             {kClientWidth - 1, kClientHeight - 1}}) {
    SCOPED_TRACE(testing::Message() << "window pixel " << x << "," << y);
    EXPECT_EQ(picture.At(where->x + x, where->y + y), kBackground);
  }

  if (desktop_->MovesPointer()) {
    // A window may open under the pointer: it enters the window anew only
    // from outside it.
    desktop_->MovePointer(kScreenWidth - 1, kScreenHeight - 1);
    // Lands inside the square, 4 right and 3 down of its corner, so the client should print "enter
    // 104 33". The unequal offsets would show swapped axes, and the newline in the text searched
    // for keeps 33 from matching 330.
    desktop_->MovePointer(where->x + kSquareX + 4, where->y + kSquareY + 3);
    const std::string entered =
        "enter " + std::to_string(kSquareX + 4) + " " + std::to_string(kSquareY + 3) + "\n";
    EXPECT_TRUE(
        WaitUntil([&] { return client_->Stdout().find(entered) != std::string::npos; }, 10s, 10ms))
        << "the client saw: " << client_->Stdout();
  } else {
    // A desktop that cannot move its pointer has to say so by throwing, not ignore the call.
    EXPECT_THROW(desktop_->MovePointer(where->x, where->y), std::runtime_error);
  }

  // Checked last, so that a client that ended during the captures or the pointer moves is noticed.
  EXPECT_TRUE(client_->Running());
  EXPECT_EQ(ProcessesWith(mark_, "Xwayland").size(), 0u);
}

// The row's name becomes the end of the test's name, such as "/KWin", so it may hold only letters,
// digits and underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Desktops, NativeDesktopTest, testing::ValuesIn(kDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace testsupport
