// The placement's rules, fed the notices a window receives and the values
// the server would answer: no display. The form is designed at 545,333,
// 210x99; the frame, once the window manager announces it, is 4,4,23,4.
#include "platform/ui/frame_placement.h"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace uitest {
namespace {

using platform::FrameExtents;
using platform::FramePlacement;
using platform::TPoint;
using platform::TRect;

const TRect kDesigned = TRect::FromSize(545, 333, 210, 99);
constexpr FrameExtents kFrame{4, 4, 23, 4};

std::string Text(const TRect& r) {
  return std::to_string(r.left) + "," + std::to_string(r.top) + " " + std::to_string(r.Width()) +
         "x" + std::to_string(r.Height());
}

// The server's side as the host reads it, and what the placement asked and
// told, in order.
class RecordingHost : public platform::PlacementHost {
 public:
  std::optional<FrameExtents> frame;  // what _NET_FRAME_EXTENTS holds
  std::optional<TPoint> origin = TPoint{549, 356};
  bool minimized = false;
  std::vector<std::string> log;

  std::optional<FrameExtents> ReadFrameExtents() override {
    log.push_back("read frame");
    return frame;
  }
  std::optional<TPoint> ReadClientOrigin() override {
    log.push_back("read origin");
    return origin;
  }
  bool ReadMinimized() override {
    log.push_back("read minimized");
    return minimized;
  }
  void RequestClientGeometry(const TRect& client) override {
    log.push_back("request " + Text(client));
  }
  void ClientResized() override { log.push_back("resized"); }
  void ReportPlacement(TPoint client_origin, const TRect& outer) override {
    log.push_back("at " + std::to_string(client_origin.x) + "," + std::to_string(client_origin.y) +
                  " in " + Text(outer));
  }
  void RefreshSoon() override { log.push_back("refresh soon"); }
  void MapWaitEnded() override { log.push_back("map wait over"); }
  void WindowMayMove() override { log.push_back("may move"); }
  void WindowMoved() override { log.push_back("moved"); }
};

enum class Do {
  kFrameAnnounced,  // the first Show's wait brought the frame
  kShow,
  kHide,
  kMapped,
  kPositionNotice,
  kFrameNotice,
  kFrameRemoved,
  kStateNotice,
  kWindowManagerStateNotice,
  kConfiguredTo230x110,
  kDestroyed,
  kRefresh,
  kMoveTo300x200,  // the window manager moves the window
  kMinimise,       // the window manager minimises it
  kWriteFrame,     // the window manager writes the frame
  kForgetLog,      // what came before is not this row's point
};

struct PlacementCase {
  const char* name;
  std::vector<Do> steps;
  std::vector<std::string> log;
  int client_width;
  int client_height;
  // The case's name in test listings, rather than its bytes.
  friend void PrintTo(const PlacementCase& c, std::ostream* os) { *os << c.name; }
};

void Perform(Do step, FramePlacement& placement, RecordingHost& host) {
  switch (step) {
    case Do::kFrameAnnounced:
      placement.FrameAnnounced(kFrame);
      break;
    case Do::kShow:
      placement.Show();
      break;
    case Do::kHide:
      placement.Hide();
      break;
    case Do::kMapped:
      placement.Mapped();
      break;
    case Do::kPositionNotice:
      placement.PositionNotice();
      break;
    case Do::kFrameNotice:
      placement.FrameNotice();
      break;
    case Do::kFrameRemoved:
      host.frame.reset();
      placement.FrameRemoved();
      break;
    case Do::kStateNotice:
      placement.StateNotice();
      break;
    case Do::kWindowManagerStateNotice:
      placement.WindowManagerStateNotice();
      break;
    case Do::kConfiguredTo230x110:
      placement.ServerConfigured(230, 110);
      break;
    case Do::kDestroyed:
      placement.Destroyed();
      break;
    case Do::kRefresh:
      placement.Refresh();
      break;
    case Do::kMoveTo300x200:
      host.origin = TPoint{300, 200};
      break;
    case Do::kMinimise:
      host.minimized = true;
      break;
    case Do::kWriteFrame:
      host.frame = kFrame;
      break;
    case Do::kForgetLog:
      host.log.clear();
      break;
  }
}

class FramePlacementTest : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FramePlacementTest, ReadsAndTellsInTheNoticesOrder) {
  RecordingHost host;
  FramePlacement placement(host, kDesigned);
  for (const Do step : GetParam().steps)
    Perform(step, placement, host);
  EXPECT_EQ(host.log, GetParam().log);
  EXPECT_EQ(placement.ClientWidth(), GetParam().client_width);
  EXPECT_EQ(placement.ClientHeight(), GetParam().client_height);
}

using enum Do;
INSTANTIATE_TEST_SUITE_P(
    Cases, FramePlacementTest,
    ::testing::Values(
        // The answer to the request made at creation came before the Show.
        PlacementCase{.name = "AFrameKnownAtTheFirstShowSizesTheClient",
                      .steps = {kFrameAnnounced, kShow},
                      .log = {"request 545,333 202x72", "resized"},
                      .client_width = 202,
                      .client_height = 72},
        // Nothing that could be a frame came: the client takes the whole
        // designed size, and is sized again by the first notice of the
        // frame, whatever it holds.
        PlacementCase{
            .name = "WithNoFrameTheClientTakesTheDesignedSize",
            .steps = {kShow, kMapped, kFrameNotice, kRefresh},
            .log = {"request 545,333 210x99", "resized", "map wait over", "refresh soon",
                    "read frame", "request 545,333 210x99", "resized", "at 0,0 in 0,0 210x99"},
            .client_width = 210,
            .client_height = 99},
        PlacementCase{.name = "AFrameAnnouncedAfterTheFirstShowSizesTheClientOnce",
                      .steps = {kShow, kMapped, kWriteFrame, kFrameNotice, kRefresh, kForgetLog,
                                kFrameNotice, kRefresh},
                      .log = {"refresh soon", "read frame", "at 0,0 in -4,-23 210x99"},
                      .client_width = 202,
                      .client_height = 72},
        // From the map request on, the notices are read once, after the map.
        PlacementCase{.name = "TheNoticesUpToTheMapAreReadOnceAfterIt",
                      .steps = {kFrameAnnounced, kShow, kForgetLog, kPositionNotice, kFrameNotice,
                                kStateNotice, kPositionNotice, kMapped, kRefresh},
                      .log = {"may move", "may move", "map wait over", "refresh soon", "read frame",
                              "read origin", "moved", "at 549,356 in 545,333 210x99",
                              "read minimized", "read origin", "at 549,356 in 545,333 210x99"},
                      .client_width = 202,
                      .client_height = 72},
        PlacementCase{
            .name = "ABurstOfNoticesIsReadOnce",
            .steps = {kFrameAnnounced, kShow, kMapped, kForgetLog, kPositionNotice, kPositionNotice,
                      kRefresh, kRefresh},
            .log = {"may move", "refresh soon", "may move", "refresh soon", "read origin", "moved",
                    "at 549,356 in 545,333 210x99", "at 549,356 in 545,333 210x99"},
            .client_width = 202,
            .client_height = 72},
        // The position is read and told before the new state: the move is
        // kept as where the window will be restored to.
        PlacementCase{
            .name = "AMoveReadTogetherWithTheMinimiseIsTheRestoredPosition",
            .steps = {kFrameAnnounced, kShow, kMapped, kRefresh, kForgetLog, kMoveTo300x200,
                      kPositionNotice, kMinimise, kStateNotice, kRefresh, kPositionNotice,
                      kRefresh},
            .log = {"may move", "refresh soon", "refresh soon", "read origin", "moved",
                    "at 300,200 in 296,177 210x99", "read minimized", "may move", "refresh soon"},
            .client_width = 202,
            .client_height = 72},
        // Minimised, the window reports nothing more: what it told last is
        // where it will be restored to.
        PlacementCase{
            .name = "KeptIconicFromTheStartEndsTheMapWait",
            .steps = {kFrameAnnounced, kShow, kForgetLog, kMinimise, kWindowManagerStateNotice,
                      kRefresh},
            .log = {"map wait over", "refresh soon", "at 0,0 in -4,-23 210x99", "read minimized"},
            .client_width = 202,
            .client_height = 72},
        PlacementCase{
            .name = "HiddenBeforeTheMapReadsWhatCameMeanwhile",
            .steps = {kFrameAnnounced, kShow, kForgetLog, kPositionNotice, kHide, kRefresh},
            .log = {"may move", "map wait over", "refresh soon", "read origin", "moved",
                    "at 549,356 in 545,333 210x99"},
            .client_width = 202,
            .client_height = 72},
        PlacementCase{
            .name = "TheFrameRemovedLeavesTheClientAsItWas",
            .steps = {kFrameAnnounced, kShow, kMapped, kPositionNotice, kRefresh, kForgetLog,
                      kFrameRemoved, kRefresh},
            .log = {"may move", "refresh soon", "read origin", "at 549,356 in 549,356 202x72"},
            .client_width = 202,
            .client_height = 72},
        PlacementCase{.name = "OnlyANewSizeFromTheServerIsToldAtOnce",
                      .steps = {kFrameAnnounced, kShow, kMapped, kPositionNotice, kRefresh,
                                kForgetLog, kConfiguredTo230x110, kConfiguredTo230x110},
                      .log = {"at 549,356 in 545,333 238x137", "resized"},
                      .client_width = 230,
                      .client_height = 110},
        PlacementCase{.name = "ADestroyedWindowReadsNothing",
                      .steps = {kFrameAnnounced, kShow, kMapped, kForgetLog, kDestroyed,
                                kPositionNotice, kRefresh},
                      .log = {"may move", "refresh soon"},
                      .client_width = 202,
                      .client_height = 72}),
    [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

// Moved by the program before it shows, the window reports the corner it was
// given as soon as anything is read, and the next Show sizes it again.
TEST(FramePlacementMoveResize, BeforeTheShowItIsTakenAsTheNewDesign) {
  RecordingHost host;
  FramePlacement placement(host, kDesigned);
  placement.FrameAnnounced(kFrame);
  placement.MoveResize(TRect::FromSize(100, 50, 230, 110));
  EXPECT_EQ(host.log, (std::vector<std::string>{"request 100,50 222x83", "resized"}));
  EXPECT_TRUE(placement.FirstShowPending());
  host.log.clear();
  host.origin.reset();
  placement.Show();
  placement.Mapped();
  placement.PositionNotice();
  placement.Refresh();
  EXPECT_EQ(host.log, (std::vector<std::string>{"request 100,50 222x83", "resized", "map wait over",
                                                "may move", "refresh soon", "read origin",
                                                "at 104,73 in 100,50 230x110"}));
}

}  // namespace
}  // namespace uitest
