#pragma once

#include <cstdint>
#include <vector>

namespace testsupport {

// A rectangle of the screen as 0xRRGGBB pixels.
struct Image {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  // Screen coordinates; must lie inside the image.
  std::uint32_t At(int screen_x, int screen_y) const;
  bool Contains(int screen_x, int screen_y) const;
};

}  // namespace testsupport
