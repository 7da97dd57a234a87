// The real program as a native Wayland client, on each desktop whose
// pointer the test can drive, started without Xwayland: its toplevel as the
// compositor names it, its labels where the form puts them, and a close
// asked by the compositor.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/native_session.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct NativeDesktop {
  const char* name;
  testsupport::Wayland desktop;
  // Set where the desktop cannot say what it calls the toplevel: why not.
  const char* cannot_describe = nullptr;
};

void PrintTo(const NativeDesktop& row, std::ostream* out) {
  *out << row.name;
}

const NativeDesktop kNativeDesktops[] = {
    {.name = "Sway", .desktop = testsupport::Wayland::kSway},
    {.name = "GnomeShell", .desktop = testsupport::Wayland::kGnomeShell},
    {.name = "KWinWayland",
     .desktop = testsupport::Wayland::kKWin,
     .cannot_describe = "KWin's scripts cannot hand a window's caption back to the test"},
};

class NativeWaylandTest : public testing::TestWithParam<NativeDesktop> {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(GetParam().desktop))
      GTEST_SKIP() << GetParam().name << " desktop: " << *missing << " is not installed";
    session_.emplace(GetParam().desktop);
    if (!session_->Desktop().MovesPointer())
      GTEST_SKIP() << GetParam().name << " desktop: the test cannot move its pointer";
  }

  std::optional<NativeSession> session_;
};

// The pointer-free client area is the form's colour but for each label's
// caption, drawn inside the label's own box from its top-left corner.
struct InkBox {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  bool Empty() const { return right < 0; }
};

InkBox InkWithin(const testsupport::Image& image, int x, int y, int width, int height) {
  InkBox box;
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) {
      if (image.At(col, row) == 0xF0F0F0)
        continue;
      box.left = std::min(box.left, col - x);
      box.top = std::min(box.top, row - y);
      box.right = std::max(box.right, col - x);
      box.bottom = std::max(box.bottom, row - y);
    }
  }
  return box;
}

TEST_P(NativeWaylandTest, OpensAsDesignedAndClosesCleanly) {
  NativeSession& app = *session_;
  const auto area = app.ClientArea();
  EXPECT_EQ(area.width, kFormClientWidth);
  EXPECT_EQ(area.height, kFormClientHeight);
  // Where the desktop says the window's content lies, the picture shows it.
  if (const auto told = app.Desktop().FindWindow("hoverpulse")) {
    EXPECT_EQ(*told, area) << "told " << told->x << "," << told->y << " " << told->width << "x"
                           << told->height << ", shown at " << area.x << "," << area.y;
  }

  if (GetParam().cannot_describe == nullptr) {
    const auto toplevel = app.DescribeToplevel();
    ASSERT_TRUE(toplevel) << "the desktop does not know the program's window";
    EXPECT_EQ(toplevel->title, "Form1");
    EXPECT_EQ(toplevel->app_id, "hoverpulse");
  }

  app.HoverOffTheWindow();
  const auto picture = app.Desktop().Capture(area.x, area.y, area.width, area.height);
  // The whole client area's ink lies in the two labels.
  const InkBox all = InkWithin(picture, area.x, area.y, area.width, area.height);
  EXPECT_EQ(all.left, kLabel2.x);
  EXPECT_GE(all.top, kLabel2.y);
  EXPECT_LE(all.right, kLabel1.x + kLabelWidth - 1);
  EXPECT_LE(all.bottom, kLabel1.y + kLabelHeight - 1);
  for (const auto& [name, label] : {std::pair{"Label1", kLabel1}, std::pair{"Label2", kLabel2}}) {
    SCOPED_TRACE(name);
    const InkBox ink =
        InkWithin(picture, area.x + label.x, area.y + label.y, kLabelWidth, kLabelHeight);
    ASSERT_FALSE(ink.Empty());
    EXPECT_LE(ink.left, 1);
    EXPECT_GE(ink.right, kLabelWidth - 3);
    EXPECT_LE(ink.top, 3);
    EXPECT_GE(ink.bottom, kLabelHeight - 4);
  }

  ASSERT_TRUE(app.AskToClose());
  const auto status = app.Program().Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program did not exit";
  EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
  EXPECT_EQ(status->code, 0);
  EXPECT_EQ(app.Program().Stderr(), "");
}

// Long enough for a slow compositor beside a sanitized program on a loaded
// machine to show a step that comes round every 768 ms.
constexpr auto kStepBound = 30s;

// One capture per sample for both labels: Label1's sightings, then Label2's.
struct BothSeen {
  std::vector<Sighting> label1, label2;
};

// Samples both labels until `done` says, from what they showed last, that
// what was awaited has come, or until `bound` has passed.
BothSeen RecordUntil(NativeSession::LabelWatch& watch,
                     const std::function<bool(Seen label1, Seen label2)>& done,
                     std::chrono::milliseconds bound = kStepBound) {
  bool reached = false;
  auto runs = Record(
      {watch.label1.get(), watch.label2.get()}, bound, [&] { return reached; },
      [&](const std::vector<Seen>& latest) { reached = done(latest[0], latest[1]); });
  return {std::move(runs[0]), std::move(runs[1])};
}

// Records until the label has shown each of `steps` in turn; how many of
// them it showed.
std::size_t RecordInTurn(NativeSession::LabelWatch& watch, bool label1,
                         const std::vector<Seen>& steps, BothSeen& seen) {
  std::size_t next = 0;
  seen = RecordUntil(
      watch,
      [&](Seen seen1, Seen seen2) {
        if (next < steps.size() && (label1 ? seen1 : seen2) == steps[next])
          ++next;
        return next == steps.size();
      },
      kStepBound * static_cast<int>(steps.size()));
  return next;
}

bool AnyOther(const std::vector<Sighting>& sightings) {
  return std::any_of(sightings.begin(), sightings.end(),
                     [](const Sighting& s) { return s.seen == Seen::kOther; });
}

// Whether the steps seen after one shown at `from` only go on towards the
// cycle's end, and nothing but nothing comes after it.
bool OnlyTheRestOfTheCycle(const std::vector<Seen>& sequence, int from) {
  int last = from;
  bool ended = false;
  for (Seen seen : sequence) {
    if (seen == Seen::kNothing) {
      ended = true;
      continue;
    }
    const int step = static_cast<int>(seen);
    if (seen == Seen::kOther || ended || step < last)
      return false;
    last = step;
  }
  return ended;
}

// Whether the steps seen after one shown at `from` never go back, with
// nothing between them where the other label's tick wiped the outline, and
// the last thing seen is nothing.
bool OnlyForwardThenNothing(const std::vector<Seen>& sequence, int from) {
  int last = from;
  for (Seen seen : sequence) {
    if (seen == Seen::kNothing)
      continue;
    const int step = static_cast<int>(seen);
    if (seen == Seen::kOther || step < last)
      return false;
    last = step;
  }
  return !sequence.empty() && sequence.back() == Seen::kNothing;
}

// Whether `sequence` holds `steps` in that order, others between them.
bool HoldsInOrder(const std::vector<Seen>& sequence, const std::vector<Seen>& steps) {
  auto at = sequence.begin();
  for (Seen step : steps) {
    at = std::find(at, sequence.end(), step);
    if (at == sequence.end())
      return false;
  }
  return true;
}

// Samples both labels for longer than a whole cycle: a pulse still running
// would show in that time.
BothSeen RecordACycleOfNothing(NativeSession::LabelWatch& watch) {
  return RecordUntil(
      watch, [](Seen, Seen) { return false; }, 1500ms);
}

// Each of two whole cycles with the pointer resting on Label1: the five
// outlines in turn, each in its designed shade and place (the observer
// compares every pixel of the watched area), and nothing after the fifth;
// nothing anywhere near Label2, and nothing but the steps near Label1.
TEST_P(NativeWaylandTest, RestingOnLabel1ShowsEveryStepInTurnCycleAfterCycle) {
  NativeSession& app = *session_;
  auto watch = app.WatchLabels();
  app.HoverLabel(kLabel1);
  std::vector<Seen> two_cycles(kOneCycle.begin() + 1, kOneCycle.end());
  two_cycles.insert(two_cycles.end(), kOneCycle.begin() + 1, kOneCycle.end());
  BothSeen seen;
  const std::size_t shown = RecordInTurn(watch, true, two_cycles, seen);
  EXPECT_EQ(shown, two_cycles.size())
      << "Label1 never showed " << Describe(two_cycles[std::min(shown, two_cycles.size() - 1)])
      << " after " << shown << " steps: " << Explain(seen.label1);
  EXPECT_FALSE(AnyOther(seen.label1)) << Explain(seen.label1);
  EXPECT_EQ(Sequence(seen.label2), std::vector<Seen>{Seen::kNothing}) << Explain(seen.label2);
}

// The pointer leaves Label1 mid-cycle: the cycle runs on to its end, and
// then nothing shows for longer than a cycle.
TEST_P(NativeWaylandTest, LeavingLabel1MidCycleFinishesTheCycleThenNothing) {
  NativeSession& app = *session_;
  auto watch = app.WatchLabels();
  app.HoverLabel(kLabel1);
  BothSeen before;
  ASSERT_EQ(RecordInTurn(watch, true, {Seen::kStep1, Seen::kStep2}, before), 2u)
      << Explain(before.label1);
  app.HoverNothing();
  const BothSeen after =
      RecordUntil(watch, [](Seen label1, Seen) { return label1 == Seen::kNothing; });
  const auto rest = Sequence(after.label1);
  EXPECT_TRUE(OnlyTheRestOfTheCycle(rest, 2)) << Explain(after.label1);
  EXPECT_TRUE(HoldsInOrder(rest, {Seen::kStep3, Seen::kStep4, Seen::kStep5}))
      << Explain(after.label1);

  const BothSeen later = RecordACycleOfNothing(watch);
  EXPECT_EQ(Sequence(later.label1), std::vector<Seen>{Seen::kNothing}) << Explain(later.label1);
  EXPECT_EQ(Sequence(later.label2), std::vector<Seen>{Seen::kNothing}) << Explain(later.label2);
}

// The pointer goes from Label1, at its first step, onto Label2: Label2's
// pulse starts without waiting for Label1's cycle to end, and goes through
// its steps in turn while Label1's goes on towards its end (each tick's
// repaint wipes the other label's outline, so Label1 may show nothing
// between its steps); every outline lies where and as its label's is
// designed, and once the pointer has left Label2 too, nothing is left.
TEST_P(NativeWaylandTest, BothLabelsPulseAtOnceAndLeaveNothing) {
  NativeSession& app = *session_;
  auto watch = app.WatchLabels();
  app.HoverLabel(kLabel1);
  BothSeen start;
  ASSERT_EQ(RecordInTurn(watch, true, {Seen::kStep1}, start), 1u) << Explain(start.label1);
  app.HoverLabel(kLabel2);
  BothSeen first;
  ASSERT_EQ(RecordInTurn(watch, false, {Seen::kStep1}, first), 1u) << Explain(first.label2);
  const auto label1_meanwhile = Sequence(first.label1);
  EXPECT_EQ(std::count(label1_meanwhile.begin(), label1_meanwhile.end(), Seen::kStep5), 0)
      << "Label2 started only after Label1's cycle: " << Explain(first.label1);
  BothSeen rest;
  const std::vector<Seen> label2_rest = {Seen::kStep2, Seen::kStep3, Seen::kStep4, Seen::kStep5};
  EXPECT_EQ(RecordInTurn(watch, false, label2_rest, rest), label2_rest.size())
      << Explain(rest.label2);
  app.HoverNothing();
  EXPECT_FALSE(AnyOther(first.label2) || AnyOther(rest.label2))
      << Explain(first.label2) << "/ " << Explain(rest.label2);

  const BothSeen ended = RecordUntil(watch, [](Seen label1, Seen label2) {
    return label1 == Seen::kNothing && label2 == Seen::kNothing;
  });
  std::vector<Seen> label1 = Sequence(first.label1);
  for (const auto& part : {rest.label1, ended.label1}) {
    const auto more = Sequence(part);
    label1.insert(label1.end(), more.begin(), more.end());
  }
  EXPECT_TRUE(OnlyForwardThenNothing(label1, 1)) << Describe(label1);
  ASSERT_TRUE(!ended.label2.empty() && ended.label2.back().seen == Seen::kNothing)
      << Explain(ended.label2);
  const BothSeen later = RecordACycleOfNothing(watch);
  EXPECT_EQ(Sequence(later.label1), std::vector<Seen>{Seen::kNothing}) << Explain(later.label1);
  EXPECT_EQ(Sequence(later.label2), std::vector<Seen>{Seen::kNothing}) << Explain(later.label2);
}

INSTANTIATE_TEST_SUITE_P(Desktops, NativeWaylandTest, testing::ValuesIn(kNativeDesktops),
                         [](const auto& info) { return std::string(info.param.name); });

// sway's outputs scaled before the program starts: the window keeps its
// logical size and place, and the program draws at the outputs' scale.
struct ScaledOutput {
  const char* name;
  double scale;
};

void PrintTo(const ScaledOutput& row, std::ostream* out) {
  *out << row.name;
}

const ScaledOutput kScaledOutputs[] = {
    {.name = "SwayScale2", .scale = 2},
    {.name = "SwayScale1_5", .scale = 1.5},
};

// An area of the logical screen as the output's pixels cover it.
struct DeviceBox {
  double left, top, right, bottom;  // right and bottom exclusive
};

DeviceBox Scaled(int left, int top, int right, int bottom, double scale) {
  return {left * scale, top * scale, (right + 1) * scale, (bottom + 1) * scale};
}

bool Within(double seen, double want, double slack) {
  return std::abs(seen - want) <= slack;
}

std::string Describe(const InkBox& box) {
  return "(" + std::to_string(box.left) + "," + std::to_string(box.top) + ")-(" +
         std::to_string(box.right) + "," + std::to_string(box.bottom) + ")";
}

// Each label's caption's ink in its label's box, on an unscaled output.
struct LabelInk {
  InkBox label1, label2;
};

LabelInk UnscaledInk() {
  NativeSession app(testsupport::Wayland::kSway);
  app.HoverOffTheWindow();
  const auto area = app.ClientArea();
  const auto picture = app.Desktop().Capture(area.x, area.y, area.width, area.height);
  const auto ink = [&](Point label) {
    return InkWithin(picture, area.x + label.x, area.y + label.y, kLabelWidth, kLabelHeight);
  };
  return {ink(kLabel1), ink(kLabel2)};
}

class ScaledOutputTest : public testing::TestWithParam<ScaledOutput> {
 protected:
  void SetUp() override {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kSway))
      GTEST_SKIP() << "sway desktop: " << *missing << " is not installed";
    session_.emplace(testsupport::Wayland::kSway, std::vector<std::string>{}, GetParam().scale);
  }

  double Scale() const { return GetParam().scale; }
  // The logical area as the output's pixels.
  testsupport::Image DevicePicture(const testsupport::ScreenRect& area) {
    auto picture = session_->Desktop().CaptureDevicePixels(area.x, area.y, area.width, area.height);
    if (!picture)
      throw std::runtime_error("sway gave no copy in the output's pixels");
    return std::move(*picture);
  }

  std::optional<NativeSession> session_;
};

// The window's logical size is the designed client area's, as sway lays it
// out, and it lies where the picture shows it; each caption's ink, in the
// output's pixels, lies in its label's box scaled, to within a logical
// pixel, and starts where it does unscaled and is at least as large,
// scaled, to within a logical pixel rounded out to whole output pixels
// (the captions are drawn with a font of the scaled size, whose hinting
// makes them a little wider than the unscaled ones scaled).
TEST_P(ScaledOutputTest, TheWindowKeepsItsLogicalSizeAndTheLabelsTheirPlaces) {
  NativeSession& app = *session_;
  const auto area = app.ClientArea();
  const auto told = app.Desktop().FindWindow("hoverpulse");
  ASSERT_TRUE(told) << "sway does not know the program's window";
  EXPECT_EQ(told->width, kFormClientWidth);
  EXPECT_EQ(told->height, kFormClientHeight);
  EXPECT_EQ(*told, area) << "told " << told->x << "," << told->y << ", shown at " << area.x << ","
                         << area.y;

  static const LabelInk unscaled = UnscaledInk();
  app.HoverOffTheWindow();
  const auto picture = DevicePicture({area.x, area.y, area.width, area.height});
  const double slack = std::ceil(Scale());
  for (const auto& [name, label, ink_unscaled] : {std::tuple{"Label1", kLabel1, unscaled.label1},
                                                  std::tuple{"Label2", kLabel2, unscaled.label2}}) {
    SCOPED_TRACE(name);
    ASSERT_FALSE(ink_unscaled.Empty());
    const DeviceBox box =
        Scaled(label.x, label.y, label.x + kLabelWidth - 1, label.y + kLabelHeight - 1, Scale());
    const int left = static_cast<int>(std::floor(box.left)) - 1;
    const int top = static_cast<int>(std::floor(box.top)) - 1;
    InkBox ink = InkWithin(picture, picture.x + left, picture.y + top,
                           static_cast<int>(std::ceil(box.right)) - left + 1,
                           static_cast<int>(std::ceil(box.bottom)) - top + 1);
    ASSERT_FALSE(ink.Empty());
    ink = {ink.left + left, ink.top + top, ink.right + left, ink.bottom + top};
    const double logical_pixel = Scale();
    EXPECT_GE(ink.left, box.left - logical_pixel) << Describe(ink);
    EXPECT_GE(ink.top, box.top - logical_pixel) << Describe(ink);
    EXPECT_LE(ink.right + 1, box.right + logical_pixel) << Describe(ink);
    EXPECT_LE(ink.bottom + 1, box.bottom + logical_pixel) << Describe(ink);
    // Drawn at the output's scale: it starts where the unscaled caption
    // does, and is as large, scaled.
    const DeviceBox want =
        Scaled(label.x + ink_unscaled.left, label.y + ink_unscaled.top,
               label.x + ink_unscaled.right, label.y + ink_unscaled.bottom, Scale());
    EXPECT_TRUE(Within(ink.left, want.left, slack) && Within(ink.top, want.top, slack))
        << "ink " << Describe(ink) << " in the output's pixels; unscaled "
        << Describe(ink_unscaled);
    EXPECT_GE(ink.right + 1 - ink.left, want.right - want.left - slack) << Describe(ink);
    EXPECT_GE(ink.bottom + 1 - ink.top, want.bottom - want.top - slack) << Describe(ink);
  }
}

// The outline a device picture shows around a label, by the pixels that
// differ from a picture without it.
struct DeviceOutline {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1;
  int off_shade = 0;  // differing pixels not in the wanted shade
  int inside = 0;     // differing pixels away from the box's edges
};

DeviceOutline OutlineIn(const testsupport::Image& now, const testsupport::Image& reference,
                        int alpha, double edge) {
  DeviceOutline outline;
  for (int y = now.y; y < now.y + now.height; ++y) {
    for (int x = now.x; x < now.x + now.width; ++x) {
      if (now.At(x, y) == reference.At(x, y))
        continue;
      outline.left = std::min(outline.left, x);
      outline.top = std::min(outline.top, y);
      outline.right = std::max(outline.right, x);
      outline.bottom = std::max(outline.bottom, y);
      const std::uint32_t want = Blended(reference.At(x, y), alpha);
      for (int shift : {16, 8, 0}) {
        if (std::abs(static_cast<int>((now.At(x, y) >> shift) & 0xFF) -
                     static_cast<int>((want >> shift) & 0xFF)) > 1) {
          ++outline.off_shade;
          break;
        }
      }
    }
  }
  for (int y = outline.top; y <= outline.bottom; ++y) {
    for (int x = outline.left; x <= outline.right; ++x) {
      const bool away = x > outline.left + edge && x < outline.right - edge &&
                        y > outline.top + edge && y < outline.bottom - edge;
      if (away && now.At(x, y) != reference.At(x, y))
        ++outline.inside;
    }
  }
  return outline;
}

// With the pointer resting on Label1, each step's outline in turn lies at
// its logical place scaled to the output's pixels (to within one of them),
// one logical pixel wide, in its designed shade; the cycle's end leaves
// nothing once the pointer has gone.
TEST_P(ScaledOutputTest, TheOutlinesLieAtTheirLogicalPlacesScaled) {
  NativeSession& app = *session_;
  auto watch = app.WatchLabels();
  const Point client = app.ClientOrigin();
  const auto watched = watch.label1->AreaFor(client);
  const testsupport::Image reference = DevicePicture(watched);
  app.HoverLabel(kLabel1);
  for (int step = 1; step <= 5; ++step) {
    SCOPED_TRACE("step " + std::to_string(step));
    const OutlinePixels logical = ExpectedOutline(client, kLabel1, step);
    const DeviceBox want =
        Scaled(logical.left, logical.top, logical.right, logical.bottom, Scale());
    DeviceOutline seen;
    const bool shown = testsupport::WaitUntil(
        [&] {
          seen = OutlineIn(DevicePicture(watched), reference, ExpectedAlpha(step), Scale());
          return Within(seen.left, want.left, 1) && Within(seen.top, want.top, 1) &&
                 Within(seen.right + 1, want.right, 1) && Within(seen.bottom + 1, want.bottom, 1);
        },
        kStepBound, 2ms);
    EXPECT_TRUE(shown) << "last seen (" << seen.left << "," << seen.top << ")-(" << seen.right
                       << "," << seen.bottom << "); want (" << want.left << "," << want.top << ")-("
                       << want.right << "," << want.bottom << ") exclusive";
    EXPECT_EQ(seen.off_shade, 0);
    EXPECT_EQ(seen.inside, 0);
  }
  app.HoverNothing();
  EXPECT_TRUE(testsupport::WaitUntil(
      [&] { return DevicePicture(watched).pixels == reference.pixels; }, kStepBound));
  const BothSeen later = RecordACycleOfNothing(watch);
  EXPECT_EQ(Sequence(later.label1), std::vector<Seen>{Seen::kNothing}) << Explain(later.label1);
}

INSTANTIATE_TEST_SUITE_P(Outputs, ScaledOutputTest, testing::ValuesIn(kScaledOutputs),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace e2e
