#pragma once

#include <cstdint>

namespace pulse {

// 0xAARRGGBB: alpha in the top byte, 255 opaque.
using ARGB = std::uint32_t;

// Each argument counts only by its low byte, so an out-of-range channel wraps
// the way a byte would rather than spilling into its neighbour.
constexpr ARGB MakeColor(int alpha, int red, int green, int blue) {
  auto byte = [](int v) { return static_cast<ARGB>(static_cast<std::uint8_t>(v)); };
  return byte(alpha) << 24 | byte(red) << 16 | byte(green) << 8 | byte(blue);
}

constexpr int AlphaOf(ARGB color) {
  return static_cast<int>(color >> 24);
}

}  // namespace pulse
