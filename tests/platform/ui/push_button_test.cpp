// The push button painted on its parent's surface, with no display: what a
// sequence of pointer moves and left-button changes makes of it.

#include "platform/ui/push_button.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace platform {
namespace {

// Right and bottom are exclusive, so the last pixel inside is (84, 42). kOutside misses the left
// edge by one pixel.
constexpr TRect kArea = {10, 20, 85, 43};
constexpr TPoint kInside = {12, 22};
constexpr TPoint kOutside = {9, 22};

// The outer optional of move says whether the step moves the pointer at all; an empty inner one
// means the pointer has left the surface.
struct Step {
  std::optional<std::optional<TPoint>> move;
  std::optional<bool> press;
};

Step MoveTo(std::optional<TPoint> point) {
  return {point, std::nullopt};
}
Step Left(bool pressed) {
  return {std::nullopt, pressed};
}

struct ButtonCase {
  const char* name;
  std::vector<Step> steps;
  int clicks;
  bool sunken;
  // How often it asked to be painted again: each change of how it shows.
  int repaints;
};

// Lets GoogleTest print the case by its name in failure messages.
void PrintTo(const ButtonCase& row, std::ostream* out) {
  *out << row.name;
}

class PushButtonTest : public testing::TestWithParam<ButtonCase> {};

TEST_P(PushButtonTest, ClicksOnlyOnAPressAndReleaseOverIt) {
  int clicks = 0;
  int changes = 0;
  // The first callback counts requests to repaint, the second counts clicks.
  PushButton button(
      kArea, "OK", [&] { ++changes; }, [&] { ++clicks; });
  for (const Step& step : GetParam().steps) {
    if (step.move)
      button.PointerAt(*step.move);
    if (step.press)
      button.LeftButtonChanged(*step.press);
  }
  EXPECT_EQ(clicks, GetParam().clicks);
  EXPECT_EQ(button.Sunken(), GetParam().sunken);
  EXPECT_EQ(changes, GetParam().repaints);
}

// Repaints follow the changes between raised and sunken. In OutAndBackInBeforeRelease the button
// sinks on the press, rises on leaving, sinks on return and rises on release: four repaints and
// one click. A press that began outside never sinks it, so that case expects none.
const ButtonCase kCases[] = {
    {"PressAndReleaseInside", {MoveTo(kInside), Left(true), Left(false)}, 1, false, 2},
    {"HeldInside", {MoveTo(kInside), Left(true)}, 0, true, 1},
    {"HeldAndMovedOut", {MoveTo(kInside), Left(true), MoveTo(kOutside)}, 0, false, 2},
    {"HeldAndLeftTheSurface", {MoveTo(kInside), Left(true), MoveTo(std::nullopt)}, 0, false, 2},
    {"ReleasedOutside", {MoveTo(kInside), Left(true), MoveTo(kOutside), Left(false)}, 0, false, 3},
    {"OutAndBackInBeforeRelease",
     {MoveTo(kInside), Left(true), MoveTo(kOutside), MoveTo(kInside), Left(false)},
     1,
     false,
     4},
    {"PressedOutsideReleasedInside",
     {MoveTo(kOutside), Left(true), MoveTo(kInside), Left(false), MoveTo(kInside)},
     0,
     false,
     0},
    {"LastPixelInsideCounts",
     {MoveTo(TPoint{kArea.right - 1, kArea.bottom - 1}), Left(true), Left(false)},
     1,
     false,
     2},
};

INSTANTIATE_TEST_SUITE_P(Sequences, PushButtonTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace platform
