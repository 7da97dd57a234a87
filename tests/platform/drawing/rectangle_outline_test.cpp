/*
 * Checks which pixels a RectangleOutline covers by comparing its blocks with a border worked out
 * pixel by pixel. The table cases pass through PixelsOf and Border, and must agree both on the set
 * of pixels and on how many were painted. Two further tests take sizes that must give no blocks at
 * all and coordinates far beyond the integer range.
 */
#include "platform/drawing/rectangle_outline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <set>
#include <utility>

namespace platform {
namespace {

using Pixel = std::pair<long, long>;

// `blended` is reset here and adds up block areas, so overlapping blocks push it above the size of
// the set, which keeps a pixel only once.
std::set<Pixel> PixelsOf(const RectangleOutline& outline, long& blended) {
  std::set<Pixel> pixels;
  blended = 0;
  for (const PixelRect& block : outline.Blocks()) {
    blended += block.width * block.height;
    for (long y = block.y; y < block.y + block.height; ++y) {
      for (long x = block.x; x < block.x + block.width; ++x)
        pixels.emplace(x, y);
    }
  }
  return pixels;
}

// The border pixels of the box with these inclusive corners.
std::set<Pixel> Border(long left, long top, long right, long bottom) {
  std::set<Pixel> pixels;
  for (long y = top; y <= bottom; ++y) {
    for (long x = left; x <= right; ++x) {
      if (x == left || x == right || y == top || y == bottom)
        pixels.emplace(x, y);
    }
  }
  return pixels;
}

struct OutlineCase {
  const char* name;
  float x, y, width, height;
  long left, top, right, bottom;  // inclusive pixels of the outline
};

// gtest finds this through the argument's namespace and prints the case name instead of the
// struct's bytes.
void PrintTo(const OutlineCase& c, std::ostream* out) {
  *out << c.name;
}

class RectangleOutlineTest : public testing::TestWithParam<OutlineCase> {};

TEST_P(RectangleOutlineTest, CoversExactlyTheBorderAndBlendsEachPixelOnce) {
  const OutlineCase& c = GetParam();
  long blended = 0;
  const std::set<Pixel> pixels = PixelsOf(RectangleOutline(c.x, c.y, c.width, c.height), blended);
  EXPECT_EQ(pixels, Border(c.left, c.top, c.right, c.bottom));
  // For WholeCoordinates the box is 6 by 4 pixels, so both numbers must be 2 * 6 + 2 * 2 = 16.
  EXPECT_EQ(blended, static_cast<long>(pixels.size())) << "some pixel is covered twice";
}

INSTANTIATE_TEST_SUITE_P(
    Cases, RectangleOutlineTest,
    testing::Values(
        // The first pulse step around the right-hand label: left edge on a half pixel.
        OutlineCase{"FirstPulseStep", 657.5f, 386.0f, 37.0f, 16.0f, 658, 386, 695, 402},
        OutlineCase{"WholeCoordinates", 10, 20, 5, 3, 10, 20, 15, 23},
        OutlineCase{"HalfPixelsGoToThePixelAfter", 9.5f, 19.5f, 5, 3, 10, 20, 15, 23},
        OutlineCase{"JustBelowHalfStaysBefore", 10.49f, 20.49f, 4.99f, 2.99f, 10, 20, 15, 23},
        OutlineCase{"NegativeCoordinates", -3.5f, -2.6f, 2, 2, -3, -3, -1, -1},
        OutlineCase{"SubPixelWidthSpanningTwoPixels", 0.3f, 0, 0.4f, 4, 0, 0, 1, 4},
        OutlineCase{"ZeroWidthIsAVerticalLine", 4, 1, 0, 5, 4, 1, 4, 6},
        OutlineCase{"ZeroHeightIsAHorizontalLine", 4, 1, 5, 0, 4, 1, 9, 1},
        OutlineCase{"BothZeroIsOnePixel", 4, 1, 0, 0, 4, 1, 4, 1},
        OutlineCase{"OneByOneIsTwoByTwoPixels", 4, 1, 1, 1, 4, 1, 5, 2},
        OutlineCase{"TwoRowsHaveNoSides", 4, 1, 3, 1, 4, 1, 7, 2}),
    [](const testing::TestParamInfo<OutlineCase>& info) { return std::string(info.param.name); });

TEST(RectangleOutlineEdgeTest, NegativeOrNonFiniteSizesCoverNothing) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInfinity = std::numeric_limits<float>::infinity();
  // A height of -0.25 from 0 ends at -0.25, which rounds back to 0 and would pass for a flat line,
  // so the sign has to count before rounding.
  const float cases[][4] = {
      {0, 0, -1, 5},        {0, 0, 5, -0.25f},     {0, 0, -1, -1},  {kNaN, 0, 5, 5},
      {0, 0, kInfinity, 5}, {0, -kInfinity, 5, 5}, {0, 0, 5, kNaN}, {kInfinity, 0, -kInfinity, 5}};
  for (const auto& c : cases) {
    EXPECT_TRUE(RectangleOutline(c[0], c[1], c[2], c[3]).Blocks().empty())
        << c[0] << ", " << c[1] << ", " << c[2] << ", " << c[3];
  }
}

TEST(RectangleOutlineEdgeTest, HugeCoordinatesStayOrdered) {
  // -3e38 does not fit in a long, where a plain conversion is undefined; the far edges are -3e38 +
  // 3e38 = 0.
  const RectangleOutline outline(-3e38f, -3e38f, 3e38f, 3e38f);
  ASSERT_FALSE(outline.Blocks().empty());
  for (const PixelRect& block : outline.Blocks()) {
    EXPECT_GT(block.width, 0);
    EXPECT_GT(block.height, 0);
  }
}

}  // namespace
}  // namespace platform
