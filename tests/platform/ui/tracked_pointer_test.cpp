// Where the pointer lies, as a window's own events tell, and when the
// server is to be asked instead: no display.
#include "platform/ui/tracked_pointer.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <vector>

namespace uitest {
namespace {

using platform::TPoint;
using platform::TrackedPointer;

// One value for each call the table can make on the tracker. kMayMove and kMoved are separate
// steps because the outcome depends on what arrives between the two calls.
enum class Step { kEnter, kMotion, kLeave, kMayMove, kMoved };

struct TrackedPointerCase {
  const char* name;
  std::vector<Step> steps;
  // Stale() as it must be after the last step. It also settles whether the test hands over the
  // server's answer.
  bool asks_the_server;
  std::optional<TPoint> position;
  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const TrackedPointerCase& c, std::ostream* os) { *os << c.name; }
};

class TrackedPointerTest : public ::testing::TestWithParam<TrackedPointerCase> {};

// The events bring (10, 10); the server, once asked, says (40, 20).
TEST_P(TrackedPointerTest, AsksTheServerOnlyAfterAMoveNoMotionFollowed) {
  // A fresh tracker for each case, so the case with no steps checks the state right after
  // construction.
  TrackedPointer pointer;
  for (const Step step : GetParam().steps) {
    switch (step) {
      case Step::kEnter:
        pointer.Entered({10, 10});
        break;
      case Step::kMotion:
        // The same point as on entering, so (10, 10) at the end means the events were believed and
        // (40, 20) means the server's answer was taken.
        pointer.Moved({10, 10});
        break;
      case Step::kLeave:
        pointer.Left();
        break;
      case Step::kMayMove:
        pointer.WindowMayMove();
        break;
      case Step::kMoved:
        pointer.WindowMoved();
        break;
    }
  }
  EXPECT_EQ(pointer.Stale(), GetParam().asks_the_server);
  // The answer is given only when asked for. Given regardless, (40, 20) could replace the event
  // position in the cases that expect (10, 10).
  if (pointer.Stale())
    pointer.Queried(TPoint{40, 20});
  EXPECT_FALSE(pointer.Stale()) << "asked once";
  // 202 by 72 is the size of the client area, and both points used here lie within it, so an empty
  // result means that no position is known.
  EXPECT_EQ(pointer.On(202, 72), GetParam().position);
}

using enum Step;
// Two cases differ only in where kMotion stands. After kMayMove, the motion already tells of the
// new place, so kMoved leaves (10, 10) standing. Before kMayMove, it tells of the old place, so
// kMoved makes the position stale and the server's (40, 20) wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, TrackedPointerTest,
    ::testing::Values(TrackedPointerCase{.name = "Entered",
                                         .steps = {kEnter},
                                         .asks_the_server = false,
                                         .position = TPoint{10, 10}},
                      TrackedPointerCase{.name = "MovedUnderAStillPointer",
                                         .steps = {kEnter, kMayMove, kMoved},
                                         .asks_the_server = true,
                                         .position = TPoint{40, 20}},
                      TrackedPointerCase{.name = "MotionAfterTheNoticeIsInTheNewPlace",
                                         .steps = {kEnter, kMayMove, kMotion, kMoved},
                                         .asks_the_server = false,
                                         .position = TPoint{10, 10}},
                      TrackedPointerCase{.name = "MotionBeforeTheNoticeIsNot",
                                         .steps = {kEnter, kMotion, kMayMove, kMoved},
                                         .asks_the_server = true,
                                         .position = TPoint{40, 20}},
                      TrackedPointerCase{.name = "ANoticeWithoutAMove",
                                         .steps = {kEnter, kMayMove},
                                         .asks_the_server = false,
                                         .position = TPoint{10, 10}},
                      TrackedPointerCase{.name = "OutsideTheWindowNothingIsAsked",
                                         .steps = {kEnter, kLeave, kMayMove, kMoved},
                                         .asks_the_server = false,
                                         .position = std::nullopt},
                      TrackedPointerCase{.name = "NeverSeen",
                                         .steps = {},
                                         .asks_the_server = false,
                                         .position = std::nullopt}),
    [](const ::testing::TestParamInfo<TrackedPointerCase>& info) { return info.param.name; });

// The area is half open: with 202 by 72, the last point that counts is (201, 71), while x = 202 or
// y = 72 is already outside, as is any negative coordinate.
TEST(TrackedPointerOn, OnlyPositionsOnTheClientAreaCount) {
  struct Row {
    TPoint at;
    bool on;
  };
  for (const Row row : {Row{{0, 0}, true}, Row{{201, 71}, true}, Row{{202, 10}, false},
                        Row{{10, 72}, false}, Row{{-1, 10}, false}, Row{{10, -1}, false}}) {
    SCOPED_TRACE(testing::Message() << row.at.x << "," << row.at.y);
    TrackedPointer pointer;
    // No Entered comes first: a motion alone is enough to give a position.
    pointer.Moved(row.at);
    EXPECT_EQ(pointer.On(202, 72).has_value(), row.on);
  }
}

TEST(TrackedPointerOn, AServerThatSaysAnotherScreenLeavesNoPosition) {
  TrackedPointer pointer;
  pointer.Entered({10, 10});
  pointer.WindowMayMove();
  pointer.WindowMoved();
  ASSERT_TRUE(pointer.Stale());
  // An empty answer must also wipe the earlier (10, 10), which would otherwise pass for a point on
  // the client area.
  pointer.Queried(std::nullopt);
  EXPECT_EQ(pointer.On(202, 72), std::nullopt);
}

}  // namespace
}  // namespace uitest
