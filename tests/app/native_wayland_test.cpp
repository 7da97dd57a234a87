// The real program as a native Wayland client, on each desktop whose
// pointer the test can drive, started without Xwayland: its toplevel as the
// compositor names it, its labels where the form puts them, and a close
// asked by the compositor.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/native_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct NativeDesktop {
  const char* name;
  testsupport::Wayland desktop;
  // Set where the desktop cannot say what it calls the toplevel: why not.
  const char* cannot_describe = nullptr;
};

void PrintTo(const NativeDesktop& row, std::ostream* out) {
  *out << row.name;
}

const NativeDesktop kNativeDesktops[] = {
    {.name = "Sway", .desktop = testsupport::Wayland::kSway},
    {.name = "GnomeShell", .desktop = testsupport::Wayland::kGnomeShell},
    {.name = "KWinWayland",
     .desktop = testsupport::Wayland::kKWin,
     .cannot_describe = "KWin's scripts cannot hand a window's caption back to the test"},
};

class NativeWaylandTest : public testing::TestWithParam<NativeDesktop> {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(GetParam().desktop))
      GTEST_SKIP() << GetParam().name << " desktop: " << *missing << " is not installed";
    session_.emplace(GetParam().desktop);
    if (!session_->Desktop().MovesPointer())
      GTEST_SKIP() << GetParam().name << " desktop: the test cannot move its pointer";
  }

  std::optional<NativeSession> session_;
};

// The pointer-free client area is the form's colour but for each label's
// caption, drawn inside the label's own box from its top-left corner.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

InkBox InkWithin(const testsupport::Image& image, int x, int y, int width, int height) {
  InkBox box;
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) {
      if (image.At(col, row) == 0xF0F0F0)
        continue;
      box.left = std::min(box.left, col - x);
      box.top = std::min(box.top, row - y);
      box.right = std::max(box.right, col - x);
      box.bottom = std::max(box.bottom, row - y);
    }
  }
  return box;
}

TEST_P(NativeWaylandTest, OpensAsDesignedAndClosesCleanly) {
  NativeSession& app = *session_;
  const auto area = app.ClientArea();
  EXPECT_EQ(area.width, kFormClientWidth);
  EXPECT_EQ(area.height, kFormClientHeight);

  if (GetParam().cannot_describe == nullptr) {
    const auto toplevel = app.DescribeToplevel();
    ASSERT_TRUE(toplevel) << "the desktop does not know the program's window";
    EXPECT_EQ(toplevel->title, "Form1");
    EXPECT_EQ(toplevel->app_id, "hoverpulse");
  }

  app.HoverOffTheWindow();
  const auto picture = app.Desktop().Capture(area.x, area.y, area.width, area.height);
  // The whole client area's ink lies in the two labels.
  const InkBox all = InkWithin(picture, area.x, area.y, area.width, area.height);
  EXPECT_EQ(all.left, kLabel2.x);
  EXPECT_GE(all.top, kLabel2.y);
  EXPECT_LE(all.right, kLabel1.x + kLabelWidth - 1);
  EXPECT_LE(all.bottom, kLabel1.y + kLabelHeight - 1);
  for (const auto& [name, label] : {std::pair{"Label1", kLabel1}, std::pair{"Label2", kLabel2}}) {
    SCOPED_TRACE(name);
    const InkBox ink =
        InkWithin(picture, area.x + label.x, area.y + label.y, kLabelWidth, kLabelHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.left, 1);
    EXPECT_GE(ink.right, kLabelWidth - 3);
    EXPECT_LE(ink.top, 3);
    EXPECT_GE(ink.bottom, kLabelHeight - 4);
  }

  ASSERT_TRUE(app.AskToClose());
  const auto status = app.Program().Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program did not exit";
  EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(app.Program().Stderr(), "");
}

INSTANTIATE_TEST_SUITE_P(Desktops, NativeWaylandTest, testing::ValuesIn(kNativeDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
