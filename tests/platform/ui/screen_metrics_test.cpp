// The screen resolution setting read from the desktop's resources.
#include <gtest/gtest.h>

#include <optional>

#include "platform/ui/x11/screen_metrics.h"

namespace {

TEST(XftDpiFromResources, ReadsTheEntryAmongOthers) {
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi:\t144\n"), 144);
  EXPECT_EQ(platform::XftDpiFromResources("Xcursor.size:\t24\nXft.dpi: 120.6\nXft.hinting: 1\n"),
            121);
  EXPECT_EQ(platform::XftDpiFromResources("  Xft.dpi :96"), 96);
  EXPECT_EQ(platform::XftDpiFromResources("Xcursor.size:\t24\n"), std::nullopt);
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi:\tlarge\n"), std::nullopt);
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpix: 200\n"), std::nullopt);
  EXPECT_EQ(platform::XftDpiFromResources(""), std::nullopt);
}

// A value no screen has is a mistake in the desktop's settings: ignored, so
// that the font is neither invisible nor larger than the window.
TEST(XftDpiFromResources, IgnoresImplausibleValues) {
  for (const char* text : {"Xft.dpi: 0\n", "Xft.dpi: -144\n", "Xft.dpi: 1e9\n", "Xft.dpi: nan\n",
                           "Xft.dpi: inf\n", "Xft.dpi: 23\n", "Xft.dpi: 961\n"}) {
    EXPECT_EQ(platform::XftDpiFromResources(text), std::nullopt) << text;
  }
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi: 24\n"), 24);
  EXPECT_EQ(platform::XftDpiFromResources("Xft.dpi: 960\n"), 960);
}

}  // namespace
