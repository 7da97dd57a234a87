// What a window manager may write into _NET_FRAME_EXTENTS, and which of it
// can be a frame: the value as read, with no server.
// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xatom.h>

#include "platform/x11/frame_extents.h"

#include <optional>
#include <ostream>
#include <vector>

namespace {

using platform::FrameExtents;

struct ValueCase {
  const char* name;
  Atom type;
  int format;
  std::vector<long> values;
  std::optional<FrameExtents> frame;
  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class ParseFrameExtentsTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(ParseFrameExtentsTest, TakesOnlyWhatCanBeAFrame) {
  const ValueCase& c = GetParam();
  EXPECT_EQ(platform::ParseFrameExtents(c.type, c.format, c.values), c.frame);
}

INSTANTIATE_TEST_SUITE_P(
    Values, ParseFrameExtentsTest,
    ::testing::Values(
        ValueCase{"FourCardinals", XA_CARDINAL, 32, {4, 4, 23, 4}, FrameExtents{4, 4, 23, 4}},
        ValueCase{"NoFrameAtAll", XA_CARDINAL, 32, {0, 0, 0, 0}, FrameExtents{0, 0, 0, 0}},
        ValueCase{"TheWidestSide", XA_CARDINAL, 32, {512, 0, 512, 0}, FrameExtents{512, 0, 512, 0}},
        ValueCase{"WiderThanAnyFrame", XA_CARDINAL, 32, {4, 4, 513, 4}, std::nullopt},
        ValueCase{"Format16", XA_CARDINAL, 16, {30, 30, 60, 30}, std::nullopt},
        ValueCase{"ThreeValues", XA_CARDINAL, 32, {30, 30, 60}, std::nullopt},
        ValueCase{"FiveValues", XA_CARDINAL, 32, {30, 30, 60, 30, 9}, std::nullopt},
        ValueCase{"OfTypeAtom", XA_ATOM, 32, {30, 30, 60, 30}, std::nullopt},
        ValueCase{"Negative", XA_CARDINAL, 32, {-4, 4, 23, 4}, std::nullopt},
        ValueCase{"AllOnes", XA_CARDINAL, 32, {4, 4, 0xFFFFFFFFL, 4}, std::nullopt},
        ValueCase{"AllOnesAsXlibGivesThem", XA_CARDINAL, 32, {4, 4, -1, 4}, std::nullopt},
        ValueCase{"Huge", XA_CARDINAL, 32, {4, 4, 100000, 4}, std::nullopt},
        ValueCase{"Empty", XA_CARDINAL, 32, {}, std::nullopt},
        ValueCase{"Absent", None, 0, {}, std::nullopt}),
    [](const ::testing::TestParamInfo<ValueCase>& info) { return info.param.name; });

}  // namespace
