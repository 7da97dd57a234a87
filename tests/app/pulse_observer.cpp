/*
 * Tells which step of the pulse a screen picture shows, and records how that changes over time. An
 * observer keeps a pulse-free reference picture with the client position it was taken at, so
 * TakeReference has to run before the first look. A look captures the watched area, and Judge
 * compares it with the bare reference, then with the reference under each step's outline in turn
 * until one fits. Record samples several observers from one shared capture and merges equal
 * sightings into runs, which Sequence and Explain turn into steps and text for the tests to
 * compare and print.
 */
#include "tests/app/pulse_observer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <sstream>
#include <thread>

namespace e2e {
namespace {

// The designed cycle for a 31 by 13 label: each outline's size and alpha.
// Every outline of a cycle is centred on the label's centre less half a
// pixel, whatever frame the window manager draws around the window.
struct Designed {
  // The distance between opposite edges, not a count of pixels: a width of 37 covers 38 columns,
  // since both edge columns belong to the outline.
  int width, height;
  int alpha;
};
// Indexed by step - 1 with no range check, so callers must pass steps 1 to 5.
constexpr Designed kCycle[] = {
    {37, 16, 191}, {43, 18, 148}, {50, 21, 106}, {56, 23, 64}, {62, 26, 21},
};
constexpr double kLabelCentreX = 31 / 2.0;
constexpr double kLabelCentreY = 13 / 2.0;
constexpr double kCentreShift = -0.5;

// Pixel centres on whole coordinates; an edge on a half pixel goes to the
// pixel after it.
int PixelOf(double coordinate) {
  // floor, not a bare cast, because coordinates left of or above the screen are negative: -2.0
  // becomes -1.5 and then -2, where truncation would give -1.
  return static_cast<int>(std::floor(coordinate + 0.5));
}

}  // namespace

std::uint32_t Blended(std::uint32_t under, int alpha) {
  std::uint32_t out = 0;
  for (int shift : {16, 8, 0}) {
    const int channel = static_cast<int>((under >> shift) & 0xFF);
    // Black adds nothing to the channel, so only the share of what lies under remains; the 127
    // rounds to the nearest value. A channel of 240 at alpha 191 gives (240 * 64 + 127) / 255 =
    // 60. The bits above the three channels come out as zero.
    const int value = (channel * (255 - alpha) + 127) / 255;
    out |= static_cast<std::uint32_t>(value) << shift;
  }
  return out;
}

namespace {

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {16, 8, 0}) {
    const int ca = static_cast<int>((a >> shift) & 0xFF);
    const int cb = static_cast<int>((b >> shift) & 0xFF);
    // Allows a rounding difference of one per channel: 60 matches 61 but not 62. The top byte is
    // not compared.
    if (std::abs(ca - cb) > 1)
      return false;
  }
  return true;
}

std::string Hex(std::uint32_t v) {
  std::ostringstream out;
  out << std::hex << "0x" << v;
  return out.str();
}

}  // namespace

std::string Describe(Seen seen) {
  switch (seen) {
    case Seen::kNothing:
      return "-";
    case Seen::kOther:
      return "?";
    default:
      return std::to_string(static_cast<int>(seen));
  }
}

std::string Describe(const std::vector<Seen>& sequence) {
  std::string text;
  for (Seen seen : sequence)
    text += Describe(seen) + " ";
  return text;
}

OutlinePixels ExpectedOutline(Point client, Point label, int step) {
  const Designed& d = kCycle[step - 1];
  // For step 1 with client and label at 0,0 the centre is 15,6. The edges at -3.5 and 33.5 become
  // columns -3 and 34, and those at -2 and 14 stay as rows.
  const double centre_x = client.x + label.x + kLabelCentreX + kCentreShift;
  const double centre_y = client.y + label.y + kLabelCentreY + kCentreShift;
  const double left = centre_x - d.width / 2.0;
  const double top = centre_y - d.height / 2.0;
  return {PixelOf(left), PixelOf(top), PixelOf(left + d.width), PixelOf(top + d.height)};
}

int ExpectedAlpha(int step) {
  return kCycle[step - 1].alpha;
}

namespace {

bool OnOutline(const OutlinePixels& o, int x, int y) {
  const bool inside_box = x >= o.left && x <= o.right && y >= o.top && y <= o.bottom;
  return inside_box && (x == o.left || x == o.right || y == o.top || y == o.bottom);
}

std::string Difference(int x, int y, std::uint32_t seen, std::uint32_t want) {
  return "at (" + std::to_string(x) + "," + std::to_string(y) + "): " + Hex(seen) + " want " +
         Hex(want);
}

}  // namespace

int MismatchesOver(const testsupport::Image& now, std::uint32_t background, Point client,
                   Point label, const std::vector<int>& steps, std::string* first) {
  int count = 0;
  for (int y = now.y; y < now.y + now.height; ++y) {
    for (int x = now.x; x < now.x + now.width; ++x) {
      std::uint32_t want = background;
      // Where outlines share a pixel, the later step in the list wins: it is blended from the
      // plain background again, not over the earlier outline.
      for (int step : steps) {
        if (OnOutline(ExpectedOutline(client, label, step), x, y))
          want = Blended(background, ExpectedAlpha(step));
      }
      if (Near(now.At(x, y), want))
        continue;
      if (count++ == 0 && first != nullptr)
        *first = Difference(x, y, now.At(x, y), want);
    }
  }
  return count;
}

PulseObserver::PulseObserver(testsupport::XSession& session, std::function<Point()> client,
                             Watch watch)
    : PulseObserver(
          [&session](const testsupport::ScreenRect& area) {
            // The session is held by reference, so it must outlive the observer.
            return session.Capture(area.x, area.y, area.width, area.height);
          },
          std::move(client), watch) {}

PulseObserver::PulseObserver(ScreenCapture capture, std::function<Point()> client, Watch watch)
    : capture_(std::move(capture)), client_(std::move(client)), watch_(watch) {}

testsupport::ScreenRect PulseObserver::AreaFor(Point client) const {
  // Step 5 is the largest outline, so its box holds all the others. Positions are whole numbers,
  // so the area is 71 by 35 wherever the window lies, which lets Judge compare pictures pixel for
  // pixel.
  const OutlinePixels largest = ExpectedOutline(client, watch_.label, 5);
  return {largest.left - kWatchMargin, largest.top - kWatchMargin,
          largest.right - largest.left + 1 + 2 * kWatchMargin,
          largest.bottom - largest.top + 1 + 2 * kWatchMargin};
}

testsupport::Image PulseObserver::CaptureArea(Point client) const {
  return capture_(AreaFor(client));
}

void PulseObserver::TakeReference() {
  // The position is asked for once and stored with the picture; Mismatches needs the pair to
  // agree.
  reference_client_ = client_();
  reference_ = CaptureArea(reference_client_);
}

int PulseObserver::Mismatches(const testsupport::Image& now, Point client, int step,
                              std::string* first) const {
  const OutlinePixels o = ExpectedOutline(client, watch_.label, step);
  const int alpha = ExpectedAlpha(step);
  int count = 0;
  for (int y = now.y; y < now.y + now.height; ++y) {
    for (int x = now.x; x < now.x + now.width; ++x) {
      const bool on_edge = OnOutline(o, x, y);
      // Maps a screen pixel back to the same spot of the client area in the reference. If the
      // window moved from x 100 to 150, column 160 is compared with column 110.
      const std::uint32_t under =
          reference_.At(x - client.x + reference_client_.x, y - client.y + reference_client_.y);
      const std::uint32_t want = on_edge ? Blended(under, alpha) : under;
      if (Near(now.At(x, y), want))
        continue;
      if (count++ == 0 && first != nullptr) {
        *first = Difference(x, y, now.At(x, y), want);
      }
    }
  }
  return count;
}

Seen PulseObserver::Look(std::string* mismatch) {
  const Point client = client_();
  return Judge(CaptureArea(client), client, mismatch);
}

Seen PulseObserver::LookIn(const testsupport::Image& screen, Point client, std::string* mismatch) {
  const testsupport::ScreenRect area = AreaFor(client);
  testsupport::Image now{area.x, area.y, area.width, area.height, {}};
  now.pixels.reserve(static_cast<std::size_t>(area.width * area.height));
  // Copies row by row, left to right, because Judge compares this pixel list directly with the
  // reference's.
  for (int y = area.y; y < area.y + area.height; ++y) {
    for (int x = area.x; x < area.x + area.width; ++x)
      now.pixels.push_back(screen.At(x, y));
  }
  return Judge(now, client, mismatch);
}

// The watched area lies inside the client area, so what lies under the
// pulse moves with the window and the reference holds wherever it is.
Seen PulseObserver::Judge(const testsupport::Image& now, Point client, std::string* mismatch) {
  // An unchanged picture must be equal in every value; the tolerance of Near applies only to the
  // steps below.
  if (now.pixels == reference_.pixels)
    return Seen::kNothing;
  std::string closest;
  int fewest = std::numeric_limits<int>::max();
  for (int step = 1; step <= 5; ++step) {
    std::string first;
    const int count = Mismatches(now, client, step, &first);
    if (count == 0)
      return StepSeen(step);
    // On a tie the lower step stays the nearest. The text reaches the caller only for kOther;
    // otherwise `mismatch` is left as it was.
    if (count < fewest) {
      fewest = count;
      closest = "nearest step " + std::to_string(step) + ", " + std::to_string(count) +
                " pixels off, first " + first;
    }
  }
  if (mismatch != nullptr)
    *mismatch = closest;
  return Seen::kOther;
}

std::vector<std::vector<Sighting>> Record(
    std::vector<PulseObserver*> observers, std::chrono::milliseconds duration,
    const std::function<bool()>& stop,
    const std::function<void(const std::vector<Seen>&)>& each_sample) {
  std::vector<std::vector<Sighting>> runs(observers.size());
  const auto end = std::chrono::steady_clock::now() + duration;
  std::vector<Seen> latest(observers.size(), Seen::kNothing);
  std::vector<Point> clients(observers.size());
  // The time is checked only between samples, so the last one may end after `duration`. At least
  // one observer is needed, since the first one's capture serves them all.
  while (std::chrono::steady_clock::now() < end && !(stop && stop())) {
    // One capture for every observer: their sightings are of the same
    // moment, and a loaded server answers one request sooner than several.
    long left = std::numeric_limits<int>::max(), top = left,
         right = std::numeric_limits<int>::min(), bottom = right;
    for (std::size_t i = 0; i < observers.size(); ++i) {
      clients[i] = observers[i]->Client();
      const testsupport::ScreenRect area = observers[i]->AreaFor(clients[i]);
      left = std::min<long>(left, area.x);
      top = std::min<long>(top, area.y);
      right = std::max<long>(right, area.x + area.width);
      bottom = std::max<long>(bottom, area.y + area.height);
    }
    const testsupport::Image screen = observers.front()->Capture(
        {static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
         static_cast<int>(bottom - top)});
    for (std::size_t i = 0; i < observers.size(); ++i) {
      std::string mismatch;
      const Seen seen = observers[i]->LookIn(screen, clients[i], &mismatch);
      latest[i] = seen;
      const auto now = std::chrono::steady_clock::now();
      auto& run = runs[i];
      if (!run.empty() && run.back().seen == seen) {
        run.back().end = now;
        ++run.back().samples;
      } else {
        // A lone kOther is dropped once a different sighting follows, so one that ends the
        // recording stays.
        if (!run.empty() && run.back().seen == Seen::kOther && run.back().samples == 1) {
          run.pop_back();
        }
        // With the kOther gone, the run before it may match again: 2, ?, 2 becomes one run of step
        // 2 with two samples.
        if (!run.empty() && run.back().seen == seen) {
          run.back().end = now;
          ++run.back().samples;
        } else {
          run.push_back({seen, now, now, 1, mismatch});
        }
      }
    }
    if (each_sample)
      each_sample(latest);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return runs;
}

// A tick repaints, then draws: a capture the server fits in between sees the
// wiped window for that instant. One such sample between two consecutive
// steps is that instant, not a gap in the pulse.
bool BetweenRepaintAndDraw(const std::vector<Sighting>& sightings, std::size_t i) {
  if (sightings[i].seen != Seen::kNothing || sightings[i].samples != 1)
    return false;
  if (i == 0 || i + 1 >= sightings.size())
    return false;
  const int before = static_cast<int>(sightings[i - 1].seen);
  const int after = static_cast<int>(sightings[i + 1].seen);
  // Steps 2, nothing, 3 count as a repaint; 5, nothing, 1 is the real pause between cycles and
  // stays.
  return before >= 1 && before <= 4 && after == before + 1;
}

std::vector<Seen> Sequence(const std::vector<Sighting>& sightings) {
  std::vector<Seen> sequence;
  for (std::size_t i = 0; i < sightings.size(); ++i) {
    if (BetweenRepaintAndDraw(sightings, i))
      continue;
    if (!sequence.empty() && sequence.back() == sightings[i].seen)
      continue;
    sequence.push_back(sightings[i].seen);
  }
  return sequence;
}

}  // namespace e2e

namespace e2e {

std::string Explain(const std::vector<Sighting>& sightings) {
  std::string text;
  for (const Sighting& s : sightings) {
    text += Describe(s.seen);
    if (s.seen == Seen::kOther)
      text += " (" + s.mismatch + ")";
    text += " ";
  }
  return text;
}

}  // namespace e2e
