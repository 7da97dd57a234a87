// A long random walk of the pointer over both labels, their edges and the
// window's edges. Whatever the path, every cycle that starts plays to its
// end, and once the pointer rests away from the labels everything stops.

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <thread>

#include "tests/app/app_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using e2e::Point;
using e2e::Seen;
using e2e::Sighting;

constexpr int kMoves = 3000;
constexpr auto kMoveEvery = 12ms;
constexpr int kMargin = 24;  // how far past the window's frame the walk may go
// A step stays on screen for a tick's period, less the next tick's repaint.
constexpr auto kStepShows = 100ms;

struct Area {
  int left, top, right, bottom;  // inclusive, screen coordinates
};

class Walk {
 public:
  Walk(std::vector<Area> labels, Area region, unsigned seed)
      : labels_(std::move(labels)), region_(region), random_(seed) {}

  // Mostly small steps; now and then a jump to just inside or outside a
  // label's edge, or anywhere at all.
  Point Next() {
    const int kind = Uniform(0, 9);
    if (kind < 7) {
      at_.x += Uniform(-7, 7);
      at_.y += Uniform(-7, 7);
    } else if (kind < 9) {
      const Area& label = labels_[static_cast<std::size_t>(Uniform(0, 1))];
      at_ = NearEdgeOf(label);
    } else {
      at_ = {Uniform(region_.left, region_.right), Uniform(region_.top, region_.bottom)};
    }
    at_.x = std::clamp(at_.x, region_.left, region_.right);
    at_.y = std::clamp(at_.y, region_.top, region_.bottom);
    return at_;
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }

  Point NearEdgeOf(const Area& a) {
    const int jitter = Uniform(-2, 2);
    switch (Uniform(0, 3)) {
      case 0:
        return {a.left + jitter, Uniform(a.top, a.bottom)};
      case 1:
        return {a.right + jitter, Uniform(a.top, a.bottom)};
      case 2:
        return {Uniform(a.left, a.right), a.top + jitter};
      default:
        return {Uniform(a.left, a.right), a.bottom + jitter};
    }
  }

  std::vector<Area> labels_;
  Area region_;
  std::mt19937 random_;
  Point at_{region_.left, region_.top};
};

int StepOf(Seen seen) {
  return seen >= Seen::kStep1 && seen <= Seen::kStep5 ? static_cast<int>(seen) : 0;
}

// One cycle as the screen showed it: its steps in order, some perhaps unseen.
struct Piece {
  std::vector<int> steps;
  std::chrono::steady_clock::time_point last_seen;
  std::chrono::steady_clock::time_point next_start;  // of the next piece, or the end
};

std::vector<Piece> Pieces(const std::vector<Sighting>& sightings,
                          std::chrono::steady_clock::time_point end) {
  std::vector<Piece> pieces;
  for (const Sighting& s : sightings) {
    const int step = StepOf(s.seen);
    if (step == 0)
      continue;
    if (pieces.empty() || step <= pieces.back().steps.back()) {
      if (!pieces.empty())
        pieces.back().next_start = s.start;
      pieces.push_back({{}, s.end, end});
    }
    pieces.back().steps.push_back(step);
    pieces.back().last_seen = s.end;
  }
  return pieces;
}

bool AnyStepBetween(const std::vector<Sighting>& sightings,
                    std::chrono::steady_clock::time_point from,
                    std::chrono::steady_clock::time_point to) {
  return std::any_of(sightings.begin(), sightings.end(), [&](const Sighting& s) {
    return StepOf(s.seen) != 0 && s.end > from && s.start < to;
  });
}

// The longest stretch in [from, to] with no sample taken.
std::chrono::steady_clock::duration LongestGap(
    const std::vector<std::chrono::steady_clock::time_point>& samples,
    std::chrono::steady_clock::time_point from, std::chrono::steady_clock::time_point to) {
  std::chrono::steady_clock::duration longest{};
  auto previous = from;
  for (const auto at : samples) {
    if (at <= from)
      continue;
    if (at >= to)
      break;
    longest = std::max(longest, at - previous);
    previous = at;
  }
  return std::max(longest, to - previous);
}

std::string Steps(const std::vector<int>& steps) {
  std::string text;
  for (int step : steps)
    text += std::to_string(step) + " ";
  return text;
}

// What both labels showed from `from` to `to`, in ms from `from`.
std::string Timeline(const std::vector<std::vector<Sighting>>& runs,
                     std::chrono::steady_clock::time_point from,
                     std::chrono::steady_clock::time_point to) {
  std::string text;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    text += i == 0 ? "\nLabel1:" : "\nLabel2:";
    for (const Sighting& s : runs[i]) {
      if (s.end < from || s.start > to)
        continue;
      const auto ms = [&](auto t) {
        return std::to_string(
            std::chrono::duration_cast<std::chrono::milliseconds>(t - from).count());
      };
      text += " " + e2e::Describe(s.seen) + "@" + ms(s.start) + ".." + ms(s.end) + "/" +
              std::to_string(s.samples);
    }
  }
  return text;
}

// One recording after another: a sighting that goes on across the seam is
// one sighting.
void Append(std::vector<Sighting>& to, const std::vector<Sighting>& more) {
  auto next = more.begin();
  if (!to.empty() && next != more.end() && next->seen == to.back().seen) {
    to.back().end = next->end;
    to.back().samples += next->samples;
    ++next;
  }
  to.insert(to.end(), next, more.end());
}

TEST(RandomWalk, EveryCycleEndsAndAllStopsOnceThePointerRestsElsewhere) {
  e2e::AppSession app;
  app.HoverNothing();
  const Point outer = app.Outer();
  const Point origin = app.ClientOrigin();
  const auto client = app.ClientArea();
  // The window stays put, so the observers need not ask where it is.
  std::vector<std::unique_ptr<e2e::PulseObserver>> observers;
  std::vector<Area> labels;
  for (Point label : {e2e::kLabel1, e2e::kLabel2}) {
    observers.push_back(std::make_unique<e2e::PulseObserver>(
        app.X(), [origin] { return origin; }, e2e::Watch{label}));
    labels.push_back({client.x + label.x, client.y + label.y,
                      client.x + label.x + e2e::kLabelWidth - 1,
                      client.y + label.y + e2e::kLabelHeight - 1});
  }
  app.WaitForStillClientArea();
  for (auto& observer : observers)
    observer->TakeReference();
  const auto pulse_free = app.X().Capture(client.x, client.y, client.width, client.height);

  const Area region{outer.x - kMargin, outer.y - kMargin, outer.x + 210 + kMargin,
                    outer.y + 99 + kMargin};
  Walk walk(labels, region, 20240611);
  int moves = 0;
  auto last_move = std::chrono::steady_clock::now();
  std::vector<e2e::PulseObserver*> watched = {observers[0].get(), observers[1].get()};
  std::vector<std::chrono::steady_clock::time_point> samples;
  const auto note_sample = [&](const std::vector<Seen>&) {
    samples.push_back(std::chrono::steady_clock::now());
  };
  auto runs = e2e::Record(
      watched, 150s, [&] { return moves >= kMoves; },
      [&](const std::vector<Seen>& latest) {
        note_sample(latest);
        const auto now = std::chrono::steady_clock::now();
        if (now - last_move < kMoveEvery)
          return;
        const Point to = walk.Next();
        app.X().MovePointer(to.x, to.y);
        last_move = now;
        ++moves;
      });
  ASSERT_EQ(moves, kMoves) << "the walk did not finish in time";

  // Away from the labels: what runs plays to its end (one cycle at most),
  // then nothing more.
  app.HoverNothing();
  const auto settling = e2e::Record(watched, 1500ms, {}, note_sample);
  const auto still = e2e::Record(watched, 1000ms, {}, note_sample);
  const auto end = std::chrono::steady_clock::now();
  for (std::size_t i = 0; i < watched.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "Label1" : "Label2");
    EXPECT_EQ(e2e::Describe(e2e::Sequence(still[i])), "- ") << e2e::Explain(still[i]);
    Append(runs[i], settling[i]);
    Append(runs[i], still[i]);
  }
  const auto after = app.X().Capture(client.x, client.y, client.width, client.height);
  EXPECT_TRUE(after.pixels == pulse_free.pixels) << "the client area kept some of a pulse";

  for (std::size_t i = 0; i < runs.size(); ++i) {
    SCOPED_TRACE(i == 0 ? "Label1" : "Label2");
    const auto& other = runs[1 - i];
    const auto pieces = Pieces(runs[i], end);
    // The walk has to have started cycles for this to show anything.
    EXPECT_GE(pieces.size(), 10u);
    int unsure = 0;
    for (const Piece& piece : pieces) {
      if (piece.steps.back() == 5)
        continue;
      // A step can go unseen when the other label's tick repainted the
      // window straight after it, or when this machine kept the sampling
      // away for longer than a step shows.
      if (AnyStepBetween(other, piece.last_seen, piece.next_start) ||
          LongestGap(samples, piece.last_seen, piece.next_start) > kStepShows) {
        ++unsure;
        continue;
      }
      ADD_FAILURE() << "a cycle stopped after steps " << Steps(piece.steps)
                    << Timeline(runs, piece.last_seen - 300ms, piece.next_start);
    }
    RecordProperty(i == 0 ? "label1_cycles_unsure" : "label2_cycles_unsure", unsure);
    const auto seen = e2e::Sequence(runs[i]);
    EXPECT_EQ(std::count(seen.begin(), seen.end(), Seen::kOther), 0) << e2e::Explain(runs[i]);
  }
}

}  // namespace
}  // namespace faults
