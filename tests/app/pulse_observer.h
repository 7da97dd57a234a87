#pragma once

// Watches the screen around a label of the running program and tells which
// step of the pulse it shows, by comparing it with a capture taken while no
// pulse was drawn there. The watched area must lie inside the window's
// client area, which moves with the window.

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/x_session.h"

namespace e2e {

struct Point {
  int x = 0, y = 0;
};

// What the screen shows around a label at one moment.
enum class Seen { kNothing, kStep1, kStep2, kStep3, kStep4, kStep5, kOther };

std::string Describe(Seen seen);
inline Seen StepSeen(int step) {
  return static_cast<Seen>(step);
}

// One whole cycle of a label's pulse, as a watcher of that label sees it.
inline const std::vector<Seen> kOneCycle = {Seen::kNothing, Seen::kStep1, Seen::kStep2,
                                            Seen::kStep3,   Seen::kStep4, Seen::kStep5,
                                            Seen::kNothing};

// Whether `sequence` begins with `prefix`.
inline bool StartsWith(const std::vector<Seen>& sequence, const std::vector<Seen>& prefix) {
  return sequence.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), sequence.begin());
}

// The columns and rows a step's outline covers, for a label at `label` in a
// client area whose top-left corner lies at `client` on the screen.
struct OutlinePixels {
  int left, top, right, bottom;  // inclusive
};
OutlinePixels ExpectedOutline(Point client, Point label, int step);
int ExpectedAlpha(int step);

// `under` with the pulse's black drawn over it at `alpha`.
std::uint32_t Blended(std::uint32_t under, int alpha);

// How many pixels of `now` differ from a plain `background` with the
// outlines of `steps` drawn over it for a label at `label` of a client area
// at `client`; the first of them described in `first`.
int MismatchesOver(const testsupport::Image& now, std::uint32_t background, Point client,
                   Point label, const std::vector<int>& steps, std::string* first = nullptr);

// How far around a label's largest outline the screen is watched.
inline constexpr int kWatchMargin = 4;
// The area watched for one label: wide enough for its largest outline.
struct Watch {
  Point label;  // the label's position in the client area
};

// What the screen shows in a rectangle: an X session's picture, or a
// Wayland desktop's.
using ScreenCapture = std::function<testsupport::Image(const testsupport::ScreenRect& area)>;

class PulseObserver {
 public:
  // `client` gives the client area's top-left corner on the screen at the
  // moment asked.
  PulseObserver(testsupport::XSession& session, std::function<Point()> client, Watch watch);
  PulseObserver(ScreenCapture capture, std::function<Point()> client, Watch watch);

  // Takes the pulse-free picture the later captures are compared with.
  void TakeReference();
  Seen Look(std::string* mismatch = nullptr);
  // The same from `screen`, captured when the client area lay at `client`;
  // it must hold the watched area.
  Seen LookIn(const testsupport::Image& screen, Point client, std::string* mismatch = nullptr);

  Point Client() const { return client_(); }
  // Where the watched area lies on the screen.
  testsupport::ScreenRect AreaFor(Point client) const;
  testsupport::Image Capture(const testsupport::ScreenRect& area) const { return capture_(area); }

 private:
  testsupport::Image CaptureArea(Point client) const;
  Seen Judge(const testsupport::Image& now, Point client, std::string* mismatch);
  // How many pixels differ from what the step shows; the first of them
  // described in `first`.
  int Mismatches(const testsupport::Image& now, Point client, int step, std::string* first) const;

  ScreenCapture capture_;
  std::function<Point()> client_;
  Watch watch_;
  testsupport::Image reference_;
  Point reference_client_;
};

// A run of identical sightings.
struct Sighting {
  Seen seen;
  std::chrono::steady_clock::time_point start, end;
  int samples = 0;
  std::string mismatch;  // for kOther: where the screen differed from every step
};

// Samples the observers until `duration` has passed (or `stop` returns
// true), merging equal consecutive sightings per observer;
// `each_sample` hears what each observer saw last. Sightings of
// kOther that last a single sample (a capture taken between two of the
// program's requests) are dropped.
std::vector<std::vector<Sighting>> Record(
    std::vector<PulseObserver*> observers, std::chrono::milliseconds duration,
    const std::function<bool()>& stop = {},
    const std::function<void(const std::vector<Seen>&)>& each_sample = {});

std::vector<Seen> Sequence(const std::vector<Sighting>& sightings);
std::string Describe(const std::vector<Seen>& sequence);
// The sequence with the first mismatch of each unrecognised sighting.
std::string Explain(const std::vector<Sighting>& sightings);

}  // namespace e2e
