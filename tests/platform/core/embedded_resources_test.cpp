// The embedded resources: icons drawn from a palette, and form resources
// found by name.
#include <gtest/gtest.h>

#include "platform/core/embedded_resources.h"

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

TEST(IconPixels, MapsEachDigitThroughThePalette) {
  platform::PaletteIcon icon{.width = 3, .height = 2, .palette = {}, .rows = {"01f", "F10"}};
  icon.palette[0] = 0x00000000;
  icon.palette[1] = 0xFF102030;
  icon.palette[15] = 0xFFFFFFFF;
  EXPECT_EQ(platform::IconPixels(icon),
            (std::vector<std::uint32_t>{0x00000000, 0xFF102030, 0xFFFFFFFF, 0xFFFFFFFF, 0xFF102030,
                                        0x00000000}));
}

TEST(IconPixels, RejectsRowsThatDoNotMatchTheSize) {
  const std::vector<std::vector<std::string>> bad_rows = {
      {"012"},          // one row short
      {"012", "01"},    // a row too narrow
      {"012", "0123"},  // a row too wide
      {"012", "0g2"},   // not a hexadecimal digit
  };
  for (const auto& rows : bad_rows) {
    const platform::PaletteIcon icon{.width = 3, .height = 2, .palette = {}, .rows = rows};
    EXPECT_THROW(platform::IconPixels(icon), std::invalid_argument) << rows.back();
  }
}

TEST(Resources, NamesAreCaseInsensitive) {
  platform::RegisterFormResource("TSomeForm", "object A: TSomeForm\nend\n");
  ASSERT_TRUE(platform::FindFormResource("TSOMEFORM").has_value());
  EXPECT_EQ(*platform::FindFormResource("tsomeform"), "object A: TSomeForm\nend\n");
  EXPECT_FALSE(platform::FindFormResource("TOTHERFORM").has_value());
}

}  // namespace
