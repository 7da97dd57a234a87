// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xlib.h>

#include <functional>
#include <ostream>

#include "platform/x11/x_connection.h"

namespace uitest {
namespace {

constexpr const char* kLongCaption = "A caption far wider than the label was designed";

using FirstShowTest = UiTest;

// A form not yet shown measures its labels when asked; whatever is asked or
// done before the first Show, the bounds end as if each change had been
// measured at once.
struct BeforeShow {
  const char* name;
  std::function<void(TTestForm&)> act;
  // Label1's bounds once shown, given the long caption's extent.
  std::function<platform::TRect(platform::TPoint)> expected;
};

void PrintTo(const BeforeShow& case_, std::ostream* out) {
  *out << case_.name;
}

class LabelBeforeShowTest : public UiTest, public ::testing::WithParamInterface<BeforeShow> {};

TEST_P(LabelBeforeShowTest, EndsWithTheBoundsAnEagerMeasureGives) {
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  const platform::TPoint extent = form->TextExtent(form->Label1->Font(), kLongCaption);
  ASSERT_GT(extent.x, 100) << "wider than the designed 31 pixels";
  GetParam().act(*form);
  form->Show();
  ASSERT_TRUE(RunLoopUntil([&] { return form->PaintCount() > 0; }));
  EXPECT_EQ(form->Label1->BoundsRect(), GetParam().expected(extent));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, LabelBeforeShowTest,
    ::testing::Values(
        BeforeShow{"ReadRightAfterACaptionChange",
                   [](TTestForm& form) {
                     form.Label1->SetCaption(kLongCaption);
                     EXPECT_EQ(form.Label1->Width(),
                               form.TextExtent(form.Label1->Font(), kLongCaption).x);
                   },
                   [](platform::TPoint e) { return platform::TRect::FromSize(112, 32, e.x, e.y); }},
        BeforeShow{"AutoSizeTurnedOffKeepsTheLastMeasure",
                   [](TTestForm& form) {
                     form.Label1->SetCaption(kLongCaption);
                     form.Label1->SetAutoSize(false);
                     form.Label1->SetCaption("x");
                   },
                   [](platform::TPoint e) { return platform::TRect::FromSize(112, 32, e.x, e.y); }},
        BeforeShow{"BoundsSetOutrightWin",
                   [](TTestForm& form) {
                     form.Label1->SetCaption(kLongCaption);
                     form.Label1->SetBounds(10, 12, 50, 20);
                   },
                   [](platform::TPoint) { return platform::TRect::FromSize(10, 12, 50, 20); }},
        BeforeShow{"AMoveKeepsTheMeasuredSize",
                   [](TTestForm& form) {
                     form.Label1->SetCaption(kLongCaption);
                     form.Label1->SetLeft(4);
                   },
                   [](platform::TPoint e) { return platform::TRect::FromSize(4, 32, e.x, e.y); }}),
    [](const ::testing::TestParamInfo<BeforeShow>& info) { return info.param.name; });

TEST_F(FirstShowTest, ScrollBarsAskedForBeforeShowFollowTheMeasuredLabels) {
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  EXPECT_FALSE(form->HorzScrollBar().IsScrollBarVisible());
  form->Label1->SetCaption(kLongCaption);
  EXPECT_TRUE(form->HorzScrollBar().IsScrollBarVisible());
  EXPECT_EQ(form->HorzScrollBar().Range(),
            112 + form->TextExtent(form->Label1->Font(), kLongCaption).x);
}

// Until the form has painted, the server fills its window with the form's
// colour rather than leave what was on the screen there. After the first
// paint the window has no background, so that a clear of it (as each
// invalidation makes) changes nothing on the screen before the paint.
TEST_F(FirstShowTest, TheWindowShowsTheFormsColourOnlyUntilTheFirstPaint) {
  Display* test = session_.Connection();
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  form->Show();
  const ::Window window = form->WindowId();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return testsupport::Viewable(test, window); }, 5s));
  ASSERT_EQ(form->PaintCount(), 0) << "the loop has not run";
  const auto client = ClientOnScreen(*form);
  const auto unpainted = session_.Capture(client.x, client.y, client.width, client.height);
  for (int y = client.y; y < client.y + client.height; ++y) {
    for (int x = client.x; x < client.x + client.width; ++x)
      ASSERT_EQ(unpainted.At(x, y), 0xF0F0F0u) << "at " << x - client.x << "," << y - client.y;
  }

  ASSERT_TRUE(RunLoopUntil([&] { return form->PaintCount() > 0; }));
  XSync(platform::XDisplay(), False);  // the server has done what the paint sent
  testsupport::PaintBlack(test, window, 8, 8);
  XClearArea(test, window, 0, 0, 0, 0, False);
  XSync(test, False);
  EXPECT_EQ(ScreenPixel(client.x + 2, client.y + 2), 0x000000u);
}

}  // namespace
}  // namespace uitest
