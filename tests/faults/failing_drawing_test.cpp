// The program's own form, in-process on a private X server, with screen
// drawing that fails on every outline: the pulse still ends each cycle (the
// counter back at 0, the timer running only while the label is hovered), and
// no error reaches the user.

// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/free_and_nil.h"
#include "app/graphics_library.h"
#include "app/unit1.h"
#include "platform/application.h"
#include "platform/drawing/drawing_surface.h"
#include "platform/drawing/screen_dc.h"
#include "platform/x11/x_connection.h"
#include "tests/app/loop_until.h"
#include "tests/support/x_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;

// Counts the outlines it is asked for, and throws on each.
class ThrowingSurface : public platform::DrawingSurface {
 public:
  explicit ThrowingSurface(int* draws) : draws_(draws) {}
  bool BlendBlocks(std::uint32_t, std::span<const platform::PixelRect>) override {
    ++*draws_;
    throw std::runtime_error("the screen cannot be drawn on");
  }

 private:
  int* draws_;
};

struct HoverCase {
  const char* name;
  bool hovered;
};

void PrintTo(const HoverCase& c, std::ostream* out) {
  *out << c.name;
}

class FailingDrawingTest : public testing::TestWithParam<HoverCase> {
 protected:
  void SetUp() override {
    session_.ExportDisplay();
    app_drawing::StartGraphics();
    platform::Application->Initialize();
    platform::Application->SetErrorPresenter(
        [this](const std::string&, const std::string& message) { errors_.push_back(message); });
    platform::Application->CreateForm(Form1);
    // The form's screen graphics, replaced by one over the failing surface.
    app_drawing::FreeAndNil(ScreenGraphics);
    const platform::HDC dc = platform::CreateSurfaceDC(std::make_unique<ThrowingSurface>(&draws_));
    ScreenGraphics = new platform::TGPGraphics(dc);
    platform::ReleaseDC(nullptr, dc);
    ASSERT_EQ(ScreenGraphics->GetLastStatus(), platform::Ok);
    // Only the ticks the test makes: the timer's own never come.
    Form1->Timer1->SetInterval(3600 * 1000);
    Form1->Show();
    ASSERT_TRUE(RunUntil([] { return Form1->PaintCount() > 0; }));
  }

  void TearDown() override {
    platform::Application->DestroyForms();
    platform::Application->SetErrorPresenter(nullptr);
    app_drawing::StopGraphics();
    platform::CloseXDisplay();
  }

  static bool RunUntil(const std::function<bool()>& done) { return e2e::RunLoopUntil(done, 10s); }

  testsupport::XSession session_{{.window_manager = false}};
  int draws_ = 0;
  std::vector<std::string> errors_;
};

TEST_P(FailingDrawingTest, ACycleStillEndsAndTheTimerFollowsTheHover) {
  Form1->Label1MouseEnter(nullptr);
  if (!GetParam().hovered)
    Form1->Label1MouseLeave(nullptr);
  ASSERT_TRUE(Form1->Timer1->Enabled());
  for (int tick = 1; tick <= 6; ++tick)
    platform::Application->Guarded([] { Form1->Timer1Timer(nullptr); });
  EXPECT_EQ(draws_, 6) << "every tick tried its outline";
  EXPECT_EQ(Form1->Timer1->Tag(), 0) << "the cycle ended";
  EXPECT_EQ(Form1->Timer1->Enabled(), GetParam().hovered);
  EXPECT_TRUE(errors_.empty()) << errors_.front();
  EXPECT_EQ(ScreenGraphics->GetLastStatus(), platform::GenericError);
}

const HoverCase kHoverCases[] = {
    {.name = "StillHovered", .hovered = true},
    {.name = "LeftMidCycle", .hovered = false},
};

INSTANTIATE_TEST_SUITE_P(Hover, FailingDrawingTest, testing::ValuesIn(kHoverCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
