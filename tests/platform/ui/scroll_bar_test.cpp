// Scroll bar arithmetic: the thumb, clicks, drags and a shrinking range.
#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/scroll_bar.h"

namespace {

using platform::TControlScrollBar;

// A horizontal bar 100 pixels long: 16-pixel arrows, a 68-pixel track.
class ScrollBarTest : public ::testing::Test {
 protected:
  ScrollBarTest() {
    bar.SetOnScroll([this](int delta) { moved += delta; });
    bar.SetBarRect({0, 84, 100, 100});
    bar.SetMetrics(300, 100, true);
  }

  TControlScrollBar bar{platform::TScrollBarKind::sbHorizontal};
  int moved = 0;
};

TEST_F(ScrollBarTest, ThumbIsAsLongAsThePageIsOfTheRange) {
  EXPECT_EQ(bar.MaxPosition(), 200);
  EXPECT_EQ(bar.PartRect(platform::ScrollBarPart::Thumb), (platform::TRect{16, 84, 39, 100}));
  bar.SetPosition(200);
  EXPECT_EQ(bar.PartRect(platform::ScrollBarPart::Thumb), (platform::TRect{61, 84, 84, 100}));
}

TEST_F(ScrollBarTest, ClicksScrollByALineOrAPageWithinTheRange) {
  struct Click {
    int x;
    int position;
  };
  const std::vector<Click> clicks = {
      {5, 0},     // back arrow at the start: nothing to scroll
      {95, 8},    // forward arrow: one line
      {70, 108},  // track after the thumb: one page
      {70, 200},  // the next page stops at the end
      {95, 200},  // and so does the arrow
      {20, 100},  // track before the thumb: a page back
  };
  for (const auto& [x, position] : clicks) {
    EXPECT_TRUE(bar.MouseDown({x, 90}));
    bar.MouseUp();
    EXPECT_EQ(bar.Position(), position) << "after a click at " << x;
  }
  EXPECT_EQ(moved, 100) << "the form is told every move";
  EXPECT_FALSE(bar.MouseDown({50, 80})) << "a press above the bar misses it";
}

TEST_F(ScrollBarTest, DraggedThumbFollowsThePointer) {
  ASSERT_TRUE(bar.MouseDown({20, 90}));  // 4 pixels into the thumb
  ASSERT_TRUE(bar.Dragging());
  bar.MouseMove({20 + 45, 90});  // the whole travel of the thumb
  EXPECT_EQ(bar.Position(), 200);
  bar.MouseMove({20 + 9, 90});
  EXPECT_EQ(bar.Position(), 40);
  bar.MouseMove({-50, 90});
  EXPECT_EQ(bar.Position(), 0);
  bar.MouseUp();
  bar.MouseMove({80, 90});
  EXPECT_EQ(bar.Position(), 0) << "the thumb is let go";
}

TEST_F(ScrollBarTest, ShrinkingTheRangeScrollsBack) {
  bar.SetPosition(150);
  bar.SetMetrics(200, 100, true);
  EXPECT_EQ(bar.Position(), 100);
  bar.SetMetrics(90, 100, false);
  EXPECT_EQ(bar.Position(), 0);
  EXPECT_EQ(moved, 0);
}

}  // namespace
