// Where the overlay window goes and how large it is, on plain rectangles:
// this executable links no X session and runs with no display at all.

#include "platform/drawing/overlay_box.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace platform {

void PrintTo(const PixelRect& r, std::ostream* out) {
  *out << "(" << r.x << ", " << r.y << ", " << r.width << "x" << r.height << ")";
}

}  // namespace platform

namespace {

using platform::PixelRect;
namespace overlay_box = platform::overlay_box;

// A label's first outline; around it the window spans 96 more to either
// side and 16 more above and below: (404, 284) 232 x 52.
constexpr PixelRect kOutline{500, 300, 40, 20};
constexpr PixelRect kAroundOutline{404, 284, 232, 52};

struct DrawCase {
  std::string name;
  std::optional<PixelRect> window;
  std::vector<PixelRect> drawn;
  bool afresh;
  // None: the draw goes where the window lies.
  std::optional<PixelRect> expected;
};

void PrintTo(const DrawCase& row, std::ostream* out) {
  *out << row.name;
}

class BoxToTakeTest : public testing::TestWithParam<DrawCase> {};

// The draw's own rectangles are the last of those drawn.
TEST_P(BoxToTakeTest, TakesTheBoxTheDrawNeeds) {
  const DrawCase& row = GetParam();
  const PixelRect needed = row.drawn.back();
  EXPECT_EQ(overlay_box::BoxToTake({.window = row.window,
                                    .drawn = overlay_box::BoxOf(row.drawn),
                                    .needed = needed,
                                    .afresh = row.afresh}),
            row.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Draws, BoxToTakeTest,
    testing::Values(
        DrawCase{
            "FirstEverDrawSizesTheWindowAroundIt", std::nullopt, {kOutline}, true, kAroundOutline},
        // Parked off the screen at the size it had: it moves, and keeps it.
        DrawCase{"SameSizeElsewhereOnlyMoves",
                 PixelRect{-232, -52, 232, 52},
                 {kOutline},
                 true,
                 kAroundOutline},
        // 301 - 232 = 69 spare columns, 34 of them left of the box needed;
        // 80 - 52 = 28 spare rows, 14 above.
        DrawCase{"ALargerWindowMovesCentredAndKeepsItsSize",
                 PixelRect{0, 0, 301, 80},
                 {kOutline},
                 true,
                 PixelRect{370, 270, 301, 80}},
        // 200 x 60 needs 100 sideways and 30 above and below.
        DrawCase{"AReplaceLargerThanTheWindowGrowsIt",
                 kAroundOutline,
                 {{450, 280, 200, 60}},
                 true,
                 PixelRect{350, 250, 400, 120}},
        // Both outlines span 500 .. 740: 120 more to either side.
        DrawCase{"ANeighbourOutsideGrowsTheWindowAroundBoth",
                 kAroundOutline,
                 {kOutline, {700, 300, 40, 20}},
                 false,
                 PixelRect{380, 284, 480, 52}},
        DrawCase{"ANeighbourInsideKeepsTheBox",
                 kAroundOutline,
                 {kOutline, {580, 300, 40, 20}},
                 false,
                 std::nullopt},
        DrawCase{
            "AReplaceInsideKeepsTheBox", kAroundOutline, {{494, 294, 52, 32}}, true, std::nullopt},
        // 1000 x 400 is more than four times the 232 x 52 the outline needs.
        DrawCase{"AFirstDrawShrinksAFarTooLargeWindow",
                 PixelRect{0, 0, 1000, 400},
                 {kOutline},
                 true,
                 kAroundOutline},
        DrawCase{"ABlendIntoAFarTooLargeWindowKeepsIt",
                 PixelRect{0, 0, 1000, 400},
                 {kOutline},
                 false,
                 std::nullopt},
        // 464 x 104 is four times 232 x 52 exactly, 465 x 104 more.
        DrawCase{"FourTimesTheAreaNeededIsNotTooLarge",
                 PixelRect{0, 0, 464, 104},
                 {{100, 30, 40, 20}},
                 true,
                 std::nullopt},
        DrawCase{"JustOverFourTimesTheAreaNeededIsTooLarge",
                 PixelRect{0, 0, 465, 104},
                 {{100, 30, 40, 20}},
                 true,
                 PixelRect{4, 14, 232, 52}},
        // Outlines cut to the 16-bit range reach 32767 at most; the window
        // may reach past it, its corner may not.
        DrawCase{"AtTheHighestCoordinates",
                 std::nullopt,
                 {{32727, 32747, 40, 20}},
                 true,
                 PixelRect{32631, 32731, 232, 52}},
        DrawCase{"AtTheLowestCoordinatesTheCornerStaysInRange",
                 std::nullopt,
                 {{-32768, -32768, 40, 20}},
                 true,
                 PixelRect{-32768, -32768, 232, 52}},
        DrawCase{"TheWholeRangeTakesTheLargestWindow",
                 std::nullopt,
                 {{-32768, -32768, 65535, 65535}},
                 true,
                 PixelRect{-32768, -32768, 65535, 65535}}),
    [](const testing::TestParamInfo<DrawCase>& info) { return info.param.name; });

struct BoxCase {
  std::string name;
  PixelRect box;
  PixelRect expected;
};

void PrintTo(const BoxCase& row, std::ostream* out) {
  *out << row.name;
}

class AroundTest : public testing::TestWithParam<BoxCase> {};

TEST_P(AroundTest, AddsHalfOnEachSideWithinTheWindowLimits) {
  EXPECT_EQ(overlay_box::Around(GetParam().box), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Boxes, AroundTest,
    testing::Values(
        BoxCase{"SmallTakesTheLeastMargins", kOutline, kAroundOutline},
        // Halves of 300 and 100 are more than the least margins.
        BoxCase{"LargeTakesHalfAgain", {0, 0, 300, 100}, {-150, -50, 600, 200}},
        // Odd sizes: half of 301 and 41 is 150 and 20.
        BoxCase{"OddSizesTakeTheWholePixelsOfHalf", {1000, 1000, 301, 41}, {850, 980, 601, 81}},
        BoxCase{
            "CornerHeldAtTheLowestCoordinate", {-32700, -32760, 40, 20}, {-32768, -32768, 232, 52}},
        BoxCase{
            "CornerHeldAtTheHighestCoordinate", {33000, 32800, 40, 20}, {32767, 32767, 232, 52}},
        // 32767 and twice its half, 16383, make 65533; 32768
        // and twice 16384 would make 65536.
        BoxCase{"JustBelowTheLargestSize", {-100, 0, 32767, 20}, {-16483, -16, 65533, 52}},
        BoxCase{"SizeHeldAtTheLargest", {-100, 0, 32768, 20}, {-16484, -16, 65535, 52}},
        BoxCase{"FarOverTheLargestSize", {-100, 0, 60000, 20}, {-30100, -16, 65535, 52}}),
    [](const testing::TestParamInfo<BoxCase>& info) { return info.param.name; });

TEST(OverlayBoxTest, BoxOfHoldsEveryRectangleAndNoMore) {
  const struct {
    std::vector<PixelRect> rectangles;
    PixelRect expected;
  } rows[] = {
      {{kOutline}, kOutline},
      {{kOutline, {450, 310, 10, 50}}, {450, 300, 90, 60}},
      {{kOutline, {510, 305, 5, 5}}, kOutline},
      {{{-32768, 0, 1, 1}, {32766, 5, 1, 1}}, {-32768, 0, 65535, 6}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::PrintToString(row.rectangles));
    EXPECT_EQ(overlay_box::BoxOf(row.rectangles), row.expected);
  }
}

TEST(OverlayBoxTest, OffScreenLiesJustAboveAndLeftOfTheScreen) {
  EXPECT_EQ(overlay_box::OffScreen(kAroundOutline), (PixelRect{-232, -52, 232, 52}));
  EXPECT_EQ(overlay_box::OffScreen({-5000, 7000, 1, 300}), (PixelRect{-1, -300, 1, 300}));
}

TEST(OverlayBoxTest, RelativeMovesEveryRectangleByTheWindowsCorner) {
  const std::vector<PixelRect> drawn{kOutline, {580, 300, 40, 20}};
  EXPECT_EQ(overlay_box::Relative(drawn, kAroundOutline),
            (std::vector<PixelRect>{{96, 16, 40, 20}, {176, 16, 40, 20}}));
  EXPECT_EQ(overlay_box::Relative(drawn, {-100, -50, 1, 1}),
            (std::vector<PixelRect>{{600, 350, 40, 20}, {680, 350, 40, 20}}));
}

}  // namespace
