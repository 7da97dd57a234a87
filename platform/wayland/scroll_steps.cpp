/*
 * Settles one frame: a count wins and clears the kept distance, else 25 units give 2 steps and
 * leave 5.
 */
#include "platform/wayland/scroll_steps.h"

#include <cmath>
#include <utility>

namespace platform {

int ScrollSteps::EndFrame() {
  const int counted = std::exchange(steps_, 0);
  if (counted != 0) {
    distance_ = 0;
    return counted;
  }
  const int whole = static_cast<int>(std::trunc(distance_ / kUnitsPerStep));
  distance_ -= whole * kUnitsPerStep;
  return whole;
}

}  // namespace platform
