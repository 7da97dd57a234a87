/*
 * Feeds scripted pointer frames to a ScrollSteps and compares the whole steps it returns after
 * each frame. One ScrollSteps lives through all the frames of a case, so what an earlier frame
 * leaves over counts in the later ones.
 */
#include "platform/wayland/scroll_steps.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::ScrollSteps;

// One pointer frame's scroll on one axis: the distance and the step count
// the compositor sent (0 for none).
struct FrameIn {
  double distance;
  int steps;
};

struct ScrollCase {
  const char* name;
  std::vector<FrameIn> frames;
  std::vector<int> steps_out;
};

class ScrollStepsTest : public testing::TestWithParam<ScrollCase> {};

TEST_P(ScrollStepsTest, GivesWholeStepsFrameByFrame) {
  ScrollSteps scroll;
  std::vector<int> out;
  for (const FrameIn& frame : GetParam().frames) {
    // A zero stands for an event that never came, so its call is left out. EndFrame still runs,
    // which gives one output for each frame.
    if (frame.distance != 0)
      scroll.Distance(frame.distance);
    if (frame.steps != 0)
      scroll.Steps(frame.steps);
    out.push_back(scroll.EndFrame());
  }
  EXPECT_EQ(out, GetParam().steps_out);
}

const ScrollCase kCases[] = {
    {.name = "WheelClicksCountedByTheCompositor",
     .frames = {{15, 1}, {15, 1}, {-30, -2}},
     .steps_out = {1, 1, -2}},
    {.name = "ACountOutweighsItsDistance", .frames = {{3, 1}, {4, 0}}, .steps_out = {1, 0}},
    {.name = "DistanceAloneMakesAStepEveryTenUnits",
     .frames = {{10, 0}, {25, 0}, {-20, 0}},
     .steps_out = {1, 2, -1}},
    {.name = "SmallDistancesAddUpAcrossFrames",
     .frames = {{4, 0}, {4, 0}, {4, 0}, {9, 0}},
     .steps_out = {0, 0, 1, 1}},
    {.name = "ARestCarriesOverInEitherDirection",
     .frames = {{-6, 0}, {-6, 0}, {16, 0}},
     .steps_out = {0, -1, 1}},
    {.name = "AFrameWithNothingGivesNothing", .frames = {{0, 0}}, .steps_out = {0}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ScrollStepsTest, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
