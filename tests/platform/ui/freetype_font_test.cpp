/*
 * Checks that text measured through FreeType agrees with the Xft path, so that layouts come out
 * alike on both. One table of font cases feeds the comparison with Xft, which needs an X server,
 * and the scale tests, which do not. At a larger scale the logical metrics must stay put while the
 * glyphs themselves grow. The UTF-8 decoder is tested at the end.
 */
#include "platform/ui/wayland/freetype_font.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/ui/x11/xft_font.h"
#include "tests/support/x_session.h"

namespace {

using platform::FreeTypeFont;
using platform::TFont;
using platform::TFontStyle;

// `label` also becomes part of the test's name, so it has to be unique and made of letters and
// digits. A positive `height` asks for a line height, a negative one for an em size.
struct FontCase {
  const char* label;
  const char* text;
  int height;
  bool bold = false;
};

// What a case does not set, the family among it, stays at TFont's defaults.
TFont FontOf(const FontCase& c) {
  TFont font;
  font.SetHeight(c.height);
  if (c.bold) {
    platform::TFontStyles style;
    style.Include(TFontStyle::fsBold);
    font.SetStyle(style);
  }
  return font;
}

const FontCase kFontCases[] = {
    {"Label1", "Label1", -11},
    {"Label2", "Label2", -11},
    {"OK", "OK", -11},
    {"LongWord", "Incomprehensibilities", -11},
    {"Bold", "Label1", -11, true},
    {"LargeEm", "Hover pulse", -19},
    {"PositiveHeight", "Label1", 16},
    {"PositiveHeightBold", "Wavy", 20, true},
};

std::string CaseName(const testing::TestParamInfo<FontCase>& info) {
  return info.param.label;
}

// The X path, on a server of the test's own, is what the fonts must match.
class FreeTypeMatchesXft : public testing::TestWithParam<FontCase> {
 protected:
  // Each test gets a session of its own; fonts need just the connection, so no window manager is
  // started.
  testsupport::XSession session_{{.window_manager = false}};
};

TEST_P(FreeTypeMatchesXft, MeasuresAsTheXPath) {
  const TFont font = FontOf(GetParam());
  const platform::XftFontHandle xft(session_.Connection(), font);
  const FreeTypeFont freetype(font);
  EXPECT_EQ(freetype.Family(), xft.Family());
  EXPECT_EQ(freetype.Ascent(), xft.Ascent());
  EXPECT_EQ(freetype.Descent(), xft.Descent());
  EXPECT_EQ(freetype.LineHeight(), xft.LineHeight());
  EXPECT_EQ(freetype.TextWidth(GetParam().text), xft.TextWidth(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(Fonts, FreeTypeMatchesXft, testing::ValuesIn(kFontCases), CaseName);

// The numbers hold for this one family, so a wrong font stops the test first. They match Label1's
// bounds in the form tests, 112 to 143 by 32 to 45.
TEST(FreeTypeFont, DesignedFontMeasuresLabel1As31By13) {
  const FreeTypeFont font{TFont{}};
  ASSERT_EQ(font.Family(), "Tahoma") << "FONTCONFIG_FILE should bring in the Tahoma-metric font";
  EXPECT_EQ(font.TextWidth("Label1"), 31);
  EXPECT_EQ(font.LineHeight(), 13);
}

TEST(FreeTypeFont, PositiveHeightIsTheLineHeight) {
  for (int height : {13, 16, 20}) {
    SCOPED_TRACE(height);
    TFont request;
    request.SetHeight(height);
    EXPECT_EQ(FreeTypeFont(request).LineHeight(), height);
  }
}

class FreeTypeFontAtScale : public testing::TestWithParam<double> {};

// Equality is exact: a rounding difference of one pixel would make layout depend on the scale.
TEST_P(FreeTypeFontAtScale, KeepsTheLogicalMetricsOfScaleOne) {
  for (const FontCase& c : kFontCases) {
    SCOPED_TRACE(c.label);
    const FreeTypeFont unscaled(FontOf(c));
    const FreeTypeFont scaled(FontOf(c), GetParam());
    EXPECT_EQ(scaled.Ascent(), unscaled.Ascent());
    EXPECT_EQ(scaled.Descent(), unscaled.Descent());
    EXPECT_EQ(scaled.TextWidth(c.text), unscaled.TextWidth(c.text));
  }
}

TEST_P(FreeTypeFontAtScale, RendersGlyphsAtDevicePixels) {
  const FreeTypeFont unscaled{TFont{}};
  const FreeTypeFont scaled(TFont{}, GetParam());
  for (char32_t code_point : {U'L', U'b', U'W'}) {
    SCOPED_TRACE(static_cast<int>(code_point));
    // Bitmap heights are whole pixels, so the ratio only comes near the scale: from 9 pixels, 1.5
    // can give 13 or 14, a ratio of 1.44 or 1.56. The cast avoids integer division.
    const double ratio =
        static_cast<double>(scaled.Glyph(code_point).height) / unscaled.Glyph(code_point).height;
    EXPECT_GT(ratio, GetParam() * 0.8);
    EXPECT_LT(ratio, GetParam() * 1.25);
    EXPECT_GT(scaled.Glyph(code_point).advance, unscaled.Glyph(code_point).advance);
  }
}

INSTANTIATE_TEST_SUITE_P(Scales, FreeTypeFontAtScale, testing::Values(1.5, 2.0),
                         [](const testing::TestParamInfo<double>& info) {
                           // Test names cannot contain a dot, so the scales are spelled out. A
                           // third scale would need its own branch here, or it would share the
                           // second name.
                           return info.param == 2.0 ? std::string("Two")
                                                    : std::string("OneAndAHalf");
                         });

TEST(DecodeUtf8, StopsAtTheFirstMalformedSequence) {
  EXPECT_EQ(platform::DecodeUtf8("a\xC3\xA9z"), (std::vector<char32_t>{U'a', U'\u00E9', U'z'}));
  // A lead byte with nothing after it ends the decoding, and the characters before it are kept.
  EXPECT_EQ(platform::DecodeUtf8("ab\xC3"), (std::vector<char32_t>{U'a', U'b'}));
  EXPECT_TRUE(platform::DecodeUtf8("").empty());
}

}  // namespace
