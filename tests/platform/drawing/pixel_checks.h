#pragma once

// Pixel arithmetic and checks shared by the tests that read drawing back
// from the screen.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>

#include "tests/support/x_session.h"

namespace pixels {

inline int Channel(std::uint32_t pixel, int shift) {
  return static_cast<int>((pixel >> shift) & 0xFF);
}

// Source-over of a straight (not premultiplied) ARGB colour on an RGB pixel,
// rounded to the nearest.
inline std::uint32_t Over(std::uint32_t argb, std::uint32_t rgb) {
  const int alpha = static_cast<int>(argb >> 24);
  std::uint32_t result = 0;
  for (int shift : {16, 8, 0}) {
    const int value =
        (Channel(argb, shift) * alpha + Channel(rgb, shift) * (255 - alpha) + 127) / 255;
    result |= static_cast<std::uint32_t>(value) << shift;
  }
  return result;
}

inline testing::AssertionResult WithinOne(std::uint32_t actual, std::uint32_t expected) {
  for (int shift : {24, 16, 8, 0}) {
    if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > 1) {
      return testing::AssertionFailure()
             << std::hex << "0x" << actual << " is not within 1 of 0x" << expected;
    }
  }
  return testing::AssertionSuccess();
}

// Calls `visit(x, y, on_outline)` for each pixel of `image`, `on_outline`
// telling whether it lies on the edge of the pixel box from (left, top) to
// (right, bottom), both included.
template <typename Visit>
void ForEachPixel(const testsupport::Image& image, int left, int top, int right, int bottom,
                  Visit visit) {
  for (int y = image.y; y < image.y + image.height; ++y) {
    for (int x = image.x; x < image.x + image.width; ++x) {
      const bool inside_box = x >= left && x <= right && y >= top && y <= bottom;
      visit(x, y, inside_box && (x == left || x == right || y == top || y == bottom));
    }
  }
}

// Whether `image` shows `outline` on the edge of that box and `background`
// everywhere else.
inline bool ShowsOnlyOutline(const testsupport::Image& image, int left, int top, int right,
                             int bottom, std::uint32_t outline, std::uint32_t background) {
  bool shows = true;
  ForEachPixel(image, left, top, right, bottom, [&](int x, int y, bool on_outline) {
    shows = shows && (on_outline ? static_cast<bool>(WithinOne(image.At(x, y), outline))
                                 : image.At(x, y) == background);
  });
  return shows;
}

// Expects what ShowsOnlyOutline asks for, naming every pixel that differs.
// Returns how many edge pixels it saw.
inline int ExpectOnlyOutline(const testsupport::Image& image, int left, int top, int right,
                             int bottom, std::uint32_t outline, std::uint32_t background) {
  int outline_pixels = 0;
  ForEachPixel(image, left, top, right, bottom, [&](int x, int y, bool on_outline) {
    if (on_outline) {
      ++outline_pixels;
      EXPECT_TRUE(WithinOne(image.At(x, y), outline)) << "outline pixel " << x << "," << y;
    } else {
      EXPECT_EQ(image.At(x, y), background) << "pixel " << x << "," << y;
    }
  });
  return outline_pixels;
}

}  // namespace pixels
