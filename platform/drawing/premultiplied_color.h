#pragma once

// A colour as both window systems blend it: 16-bit channels premultiplied by
// its alpha, as XRender colours and pixman's are.

#include <cstdint>

namespace platform {

struct PremultipliedColor16 {
  std::uint16_t red;
  std::uint16_t green;
  std::uint16_t blue;
  std::uint16_t alpha;
};

// `argb` is 0xAARRGGBB, not premultiplied; each channel rounds to nearest.
constexpr PremultipliedColor16 Premultiplied(std::uint32_t argb) {
  const std::uint32_t alpha = argb >> 24;
  const auto channel = [alpha](std::uint32_t value) {
    return static_cast<std::uint16_t>(((value & 0xFF) * alpha * 257 + 127) / 255);
  };
  return {channel(argb >> 16), channel(argb >> 8), channel(argb),
          static_cast<std::uint16_t>(alpha * 257)};
}

}  // namespace platform
