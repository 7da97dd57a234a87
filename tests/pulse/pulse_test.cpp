/*
 * Checks the hover pulse against fakes that stand in for the label, the timer and the window.
 * PulseEnter, PulseLeave and PulseTick act on a PulsePair, whose state lives in two tags: the
 * label's is 1 while hovered and the timer's counts the steps of the current cycle. Each tick
 * draws one rectangle and advances the count; the sixth returns it to 0 and stops the timer unless
 * the label is hovered. RecordingHost logs its calls, so the tests can check order as well as
 * values.
 */
#include "pulse/pulse.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace pulse {
namespace {

// The size defaults to 31 by 13, which the expected rectangles in most tests are worked out from;
// the position is relative to the window.
class FakeLabel : public PulseLabel {
 public:
  FakeLabel(int left, int top, int width = 31, int height = 13)
      : left_(left), top_(top), width_(width), height_(height) {}
  int Left() const override { return left_; }
  int Top() const override { return top_; }
  int Width() const override { return width_; }
  int Height() const override { return height_; }
  std::int32_t Tag() const override { return tag_; }
  void SetTag(std::int32_t tag) override { tag_ = tag; }

 private:
  int left_, top_, width_, height_;
  std::int32_t tag_ = 0;
};

class FakeTimer : public PulseTimer {
 public:
  std::int32_t Tag() const override { return tag_; }
  void SetTag(std::int32_t tag) override { tag_ = tag; }
  bool Enabled() const override { return enabled; }
  // Kept apart from running because a failed start leaves a timer that reads as enabled while no
  // period runs.
  bool enabled = false;
  bool running = false;   // a platform period is running
  int fresh_periods = 0;  // how often a stopped timer was started

 private:
  std::int32_t tag_ = 0;
};

// The colour is the pen at the moment of drawing, so a tick that drew with another pair's pen
// would show up here.
struct DrawCall {
  ARGB color;
  float x, y, width, height;
};

// Records every host call in order, and plays the platform's timer rules.
class RecordingHost : public PulseHost {
 public:
  void SetPenColor(ARGB color) override {
    calls.push_back("colour");
    pen = color;
  }
  void RepaintWindow() override { calls.push_back("repaint"); }
  WindowPosition GetWindowPosition() override { return window; }
  void DrawRectangle(float x, float y, float width, float height) override {
    calls.push_back("draw");
    draws.push_back({pen, x, y, width, height});
  }
  void SetTimerEnabled(PulseTimer& timer, bool enabled) override {
    // Logged before the check for a repeated value, so calls holds ignored requests too.
    calls.push_back(enabled ? "enable" : "disable");
    // Valid only because the timers in these tests are all FakeTimer objects.
    auto& fake = static_cast<FakeTimer&>(timer);
    if (fake.enabled == enabled)
      return;  // the platform ignores a repeated value
    // Set before the start is tried, so that a throw below leaves enabled true and running false.
    fake.enabled = enabled;
    if (!enabled) {
      fake.running = false;
    } else if (!fake.running) {
      if (fail_timer_start)
        throw std::runtime_error("Not enough timers available");
      fake.running = true;
      ++fake.fresh_periods;
    }
  }
  void ProcessPendingEvents() override {
    calls.push_back("process");
    if (on_process) {
      // Taken out before it runs, because a nested tick comes back to this method; left in place,
      // the callback would start itself again without end.
      auto nested = std::move(on_process);
      nested();
    }
  }

  WindowPosition window{545, 333};
  ARGB pen = 0xFF000000;
  bool fail_timer_start = false;
  std::function<void()> on_process;
  std::vector<std::string> calls;
  std::vector<DrawCall> draws;
};

class PulseTest : public ::testing::Test {
 protected:
  void RunTicks(PulsePair& pair, int count) {
    for (int i = 0; i < count; ++i)
      PulseTick(pair, host);
  }

  RecordingHost host;
  FakeLabel label1{112, 32};
  FakeTimer timer1;
  // Declared after its label and timer, since members are initialised in the order of declaration.
  PulsePair pair1{label1, timer1};
  FakeLabel label2{32, 32};
  FakeTimer timer2;
  PulsePair pair2{label2, timer2};
};

// Exact halves go to the even side, so 212.5 falls to 212 while 127.5 rises to 128; other values
// go to the nearest whole number. The result for -0.5 may be a negative zero, which still compares
// equal to 0.
TEST(RoundHalfEvenTest, SendsExactHalvesToTheEvenNeighbour) {
  struct Case {
    long double value, rounded;
  } cases[] = {{212.5L, 212}, {127.5L, 128}, {42.5L, 42}, {255.0L, 255}, {37.2L, 37},
               {15.6L, 16},   {0.5L, 0},     {1.5L, 2},   {-0.5L, 0},    {-1.5L, -2},
               {-2.5L, -2},   {28.6L, 29},   {2.4999L, 2}};
  for (const auto& c : cases)
    EXPECT_EQ(RoundHalfEven(c.value), c.rounded) << (double)c.value;
}

// Only the low eight bits of each argument count: -22 becomes 256 - 22 = 234, or 0xEA, and 0x280
// becomes 0x80.
TEST(MakeColorTest, PacksEachArgumentAsAByte) {
  EXPECT_EQ(MakeColor(191, 0, 0, 0), 0xBF000000u);
  EXPECT_EQ(MakeColor(1, 2, 3, 4), 0x01020304u);
  EXPECT_EQ(MakeColor(-22, 0, 0, 0), 0xEA000000u);
  EXPECT_EQ(MakeColor(0x1FF, 0x100, -1, 0x280), 0xFF00FF80u);
}

TEST_F(PulseTest, OneCycleDrawsTheDesignedRectanglesInOrder) {
  struct Tick {
    ARGB color;
    float x, y, width, height;
    std::vector<std::string> calls;
  };
  const std::vector<std::string> plain = {"colour", "repaint", "draw", "process"};
  // The rectangles share the centre (545 + 112 + 19, 333 + 32 + 29) = (676, 394). The first is 31
  // * 1.2 = 37.2, so 37 wide, and starts at 676 - 18.5 = 657.5. Positions are whole or half
  // pixels, which float holds exactly, so they can be compared without a tolerance.
  const Tick expected[] = {
      {0xBF000000, 657.5f, 386.0f, 37, 16, plain},
      {0x94000000, 654.5f, 385.0f, 43, 18, plain},
      {0x6A000000, 651.0f, 383.5f, 50, 21, plain},
      {0x40000000, 648.0f, 382.5f, 56, 23, plain},
      {0x15000000, 645.0f, 381.0f, 62, 26, plain},
      {0x00000000,
       642.0f,
       379.5f,
       68,
       29,
       {"colour", "repaint", "draw", "disable", "repaint", "process"}},
  };
  PulseEnter(pair1, host);
  // Leaving before the first tick makes the sixth one the last, which gives the extra disable and
  // repaint in the final row.
  PulseLeave(pair1);
  for (const Tick& tick : expected) {
    host.calls.clear();
    host.draws.clear();
    PulseTick(pair1, host);
    ASSERT_EQ(host.draws.size(), 1u);
    const DrawCall& draw = host.draws[0];
    EXPECT_EQ(draw.color, tick.color);
    EXPECT_EQ(draw.x, tick.x);
    EXPECT_EQ(draw.y, tick.y);
    EXPECT_EQ(draw.width, tick.width);
    EXPECT_EQ(draw.height, tick.height);
    EXPECT_EQ(host.calls, tick.calls);
  }
  EXPECT_EQ(timer1.Tag(), 0);
  EXPECT_FALSE(timer1.Enabled());
}

TEST_F(PulseTest, SixthTickAlphaIsFullyTransparent) {
  // The alpha must stop at 0 here, because MakeColor wraps negatives: a small one such as -22
  // would pack as 0xEA and draw the last rectangle almost opaque.
  EXPECT_EQ(PulseAlpha(5), 0);
  const int ramp[] = {191, 148, 106, 64, 21};
  for (int n = 0; n < 5; ++n)
    EXPECT_EQ(PulseAlpha(n), ramp[n]) << n;
}

TEST_F(PulseTest, EnterAndLeaveBeforeTheFirstTickStillPlaysOneCycle) {
  PulseEnter(pair1, host);
  EXPECT_EQ(label1.Tag(), 1);
  EXPECT_TRUE(timer1.Enabled());
  PulseLeave(pair1);
  EXPECT_EQ(label1.Tag(), 0);
  EXPECT_TRUE(timer1.Enabled()) << "leaving must not touch the timer";

  // Five ticks leave the cycle one short of its end, the last point where the timer must still be
  // on although the pointer has left.
  RunTicks(pair1, 5);
  EXPECT_TRUE(timer1.Enabled());
  EXPECT_EQ(timer1.Tag(), 5);
  RunTicks(pair1, 1);
  EXPECT_FALSE(timer1.Enabled());
  EXPECT_EQ(timer1.Tag(), 0);
  EXPECT_EQ(host.draws.size(), 6u);
}

TEST_F(PulseTest, HoverAndTimerStateAcrossEnterLeaveAndTicks) {
  struct Step {
    const char* action;  // "enter", "leave" or "tick"
    int counter_after;
    bool enabled_after;
    // Counts real starts rather than enable requests, so it tells a timer left running from one
    // that was stopped and started again.
    int fresh_periods_after;
  };
  struct Scenario {
    const char* name;
    std::vector<Step> steps;
  };
  const Scenario scenarios[] = {
      {"leave mid-cycle finishes the cycle, then stops",
       {{"enter", 0, true, 1},
        {"tick", 1, true, 1},
        {"tick", 2, true, 1},
        {"leave", 2, true, 1},
        {"tick", 3, true, 1},
        {"tick", 4, true, 1},
        {"tick", 5, true, 1},
        {"tick", 0, false, 1}}},
      {"leave and return within a cycle restarts nothing; the next cycle follows",
       {{"enter", 0, true, 1},
        {"tick", 1, true, 1},
        {"leave", 1, true, 1},
        {"tick", 2, true, 1},
        {"enter", 2, true, 1},
        {"tick", 3, true, 1},
        {"tick", 4, true, 1},
        {"tick", 5, true, 1},
        {"tick", 0, true, 1},
        {"tick", 1, true, 1}}},
      {"continuous hover runs cycle after cycle, counter 0 after each sixth",
       {{"enter", 0, true, 1},
        {"tick", 1, true, 1},
        {"tick", 2, true, 1},
        {"tick", 3, true, 1},
        {"tick", 4, true, 1},
        {"tick", 5, true, 1},
        {"tick", 0, true, 1},
        {"tick", 1, true, 1},
        {"tick", 2, true, 1},
        {"tick", 3, true, 1},
        {"tick", 4, true, 1},
        {"tick", 5, true, 1},
        {"tick", 0, true, 1}}},
      {"entering again after rest starts a fresh period",
       {{"enter", 0, true, 1},
        {"leave", 0, true, 1},
        {"tick", 1, true, 1},
        {"tick", 2, true, 1},
        {"tick", 3, true, 1},
        {"tick", 4, true, 1},
        {"tick", 5, true, 1},
        {"tick", 0, false, 1},
        {"enter", 0, true, 2}}},
  };
  for (const Scenario& scenario : scenarios) {
    SCOPED_TRACE(scenario.name);
    // Fresh for each scenario, so that the count and the number of starts begin at 0; the shared
    // host keeps no timer state of its own.
    FakeLabel label{112, 32};
    FakeTimer timer;
    PulsePair pair{label, timer};
    int index = 0;
    for (const Step& step : scenario.steps) {
      // Made a string so that == compares the text and not the pointers.
      const std::string action = step.action;
      if (action == "enter")
        PulseEnter(pair, host);
      if (action == "leave")
        PulseLeave(pair);
      if (action == "tick")
        PulseTick(pair, host);
      EXPECT_EQ(timer.Tag(), step.counter_after) << "step " << index;
      EXPECT_EQ(timer.Enabled(), step.enabled_after) << "step " << index;
      EXPECT_EQ(timer.fresh_periods, step.fresh_periods_after) << "step " << index;
      ++index;
    }
  }
}

// Each tick must set the pen itself and take its step from its own timer, since both pairs draw
// through one host with one pen.
TEST_F(PulseTest, InterleavedPairsDrawEachRectangleWithItsOwnAlpha) {
  PulseEnter(pair1, host);
  RunTicks(pair1, 2);
  PulseEnter(pair2, host);
  PulseLeave(pair1);
  // Drops the first two rectangles of pair 1, so the indexes below count only the interleaved
  // ticks.
  host.draws.clear();
  PulseTick(pair2, host);  // pair 2's first step
  PulseTick(pair1, host);  // pair 1's third step
  PulseTick(pair2, host);  // pair 2's second step
  ASSERT_EQ(host.draws.size(), 3u);
  EXPECT_EQ(host.draws[0].color, 0xBF000000u);
  // Pair 2 is centred on 545 + 32 + 19 = 596, and half of the first width, 37, is 18.5.
  EXPECT_EQ(host.draws[0].x, 577.5f);
  EXPECT_EQ(host.draws[1].color, 0x6A000000u);
  EXPECT_EQ(host.draws[1].x, 651.0f);
  EXPECT_EQ(host.draws[2].color, 0x94000000u);
  EXPECT_EQ(timer1.Tag(), 3);
  EXPECT_EQ(timer2.Tag(), 2);
}

// Processing events can run another timer's tick before the current one returns, so a tick must
// store its count and stop its timer before it processes them.
TEST_F(PulseTest, NestedTickInsideProcessPendingSeesSettledState) {
  PulseEnter(pair1, host);
  PulseEnter(pair2, host);
  RunTicks(pair1, 5);
  struct Seen {
    int counter;
    // A count of -1 cannot come from a tick, so the check below also fails if the callback never
    // ran.
    bool enabled;
  } seen_by_nested{-1, false};
  // The sixth tick of pair 1 is interrupted, inside its event processing, by
  // a tick of pair 2 that looks at pair 1's state.
  host.on_process = [&] {
    seen_by_nested = {timer1.Tag(), timer1.Enabled()};
    PulseTick(pair2, host);
  };
  PulseLeave(pair1);
  host.calls.clear();
  PulseTick(pair1, host);
  EXPECT_EQ(seen_by_nested.counter, 0);
  EXPECT_FALSE(seen_by_nested.enabled);
  EXPECT_EQ(timer2.Tag(), 1);
  // The first six calls are pair 1's last tick up to its event processing; the other four are the
  // whole of pair 2's first tick, run inside it.
  const std::vector<std::string> expected = {"colour",  "repaint", "draw",    "disable", "repaint",
                                             "process", "colour",  "repaint", "draw",    "process"};
  EXPECT_EQ(host.calls, expected);
}

TEST_F(PulseTest, WindowMovedBetweenTicksMovesTheRectangle) {
  PulseEnter(pair1, host);
  PulseTick(pair1, host);
  host.window = {600, 300};
  PulseTick(pair1, host);
  ASSERT_EQ(host.draws.size(), 2u);
  // The position is read anew on each tick: 600 + 112 + 19 = 731, less half of the second width,
  // 43, is 709.5.
  EXPECT_EQ(host.draws[1].x, 709.5f);
  EXPECT_EQ(host.draws[1].y, 352.0f);
}

TEST_F(PulseTest, FailedTimerStartLeavesFlagSetAndEnabledReadingTrue) {
  host.fail_timer_start = true;
  EXPECT_THROW(PulseEnter(pair1, host), std::runtime_error);
  // The hover flag is already 1 although the call threw, so PulseEnter sets it before it asks for
  // the timer.
  EXPECT_EQ(label1.Tag(), 1);
  EXPECT_TRUE(timer1.Enabled());
  EXPECT_FALSE(timer1.running);

  // Later entries find the timer enabled and change nothing.
  host.fail_timer_start = false;
  PulseLeave(pair1);
  PulseEnter(pair1, host);
  EXPECT_TRUE(timer1.Enabled());
  EXPECT_FALSE(timer1.running);
  // The host sees enabled already true and returns early, so the new entry starts no period even
  // though starting would now work.
  EXPECT_EQ(timer1.fresh_periods, 0);
  EXPECT_TRUE(host.draws.empty());
}

// Step n scales the label by 1 + n/5, rounded to whole pixels.
TEST_F(PulseTest, RectangleSizeFollowsTheLabelAndKeepsItsCentre) {
  struct Case {
    // Steps count from 1 here, while PulseAlpha counts from 0: the first tick pairs step 1 with
    // alpha 191.
    int width, height;
    int widths[6], heights[6];
  } cases[] = {
      {31, 13, {37, 43, 50, 56, 62, 68}, {16, 18, 21, 23, 26, 29}},
      {40, 17, {48, 56, 64, 72, 80, 88}, {20, 24, 27, 31, 34, 37}},
      {7, 3, {8, 10, 11, 13, 14, 15}, {4, 4, 5, 5, 6, 7}},
      {1, 1, {1, 1, 2, 2, 2, 2}, {1, 1, 2, 2, 2, 2}},
      {0, 0, {0, 0, 0, 0, 0, 0}, {0, 0, 0, 0, 0, 0}},
  };
  // A width of 7 at step 2 gives 7 * 1.4 = 9.8, so 10. Scaling whole sizes by fifths never gives
  // an exact half, so the tie rule plays no part in these rows.
  for (const auto& c : cases) {
    FakeLabel label{10, 20, c.width, c.height};
    for (int step = 1; step <= 6; ++step) {
      SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " step " << step);
      const PulseRect rect = PulseRectangle(label, {100, 200}, step);
      EXPECT_EQ(rect.width, c.widths[step - 1]);
      EXPECT_EQ(rect.height, c.heights[step - 1]);
      // The centre lies 19 right of and 29 below the label's corner whatever the label's size, so
      // even an empty label keeps it.
      EXPECT_EQ(rect.x + rect.width / 2.0L, 100 + 10 + 19.0L);
      EXPECT_EQ(rect.y + rect.height / 2.0L, 200 + 20 + 29.0L);
    }
  }
}

}  // namespace
}  // namespace pulse
