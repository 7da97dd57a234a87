#pragma once

// Wheel steps from what a compositor says of one scroll axis in a pointer
// frame: a count of steps where it gives one, else the distance scrolled,
// kept across frames until it makes a whole step.

namespace platform {

class ScrollSteps {
 public:
  // What one wheel step scrolls, in surface units, where no count comes.
  static constexpr double kUnitsPerStep = 10.0;

  void Distance(double units) { distance_ += units; }
  void Steps(int steps) { steps_ += steps; }
  // The frame is complete: the whole steps it makes, positive down or right.
  int EndFrame();

 private:
  double distance_ = 0;
  int steps_ = 0;
};

}  // namespace platform
