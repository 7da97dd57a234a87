// The error box's layout without a display: how the message wraps, where the
// icon, the text and the OK button go, where the box is placed, and the icon's
// picture.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/ui/error_box_layout.h"

namespace {

using platform::ErrorBoxLayout;
using platform::TPoint;
using platform::TRect;

constexpr int kCharWidth = 6;

// Every byte six pixels wide, lines 13 pixels high.
platform::TextMetrics FixedWidthFont() {
  return {[](const std::string& text) { return static_cast<int>(text.size()) * kCharWidth; }, 10,
          3};
}

struct WrapCase {
  std::string text;
  std::vector<std::string> lines;
};

TEST(ErrorBoxWrap, BreaksAtNewlinesAndAtTheLastSpaceThatStillFits) {
  constexpr int kFiveChars = 5 * kCharWidth;
  const std::vector<WrapCase> cases = {
      {"", {""}},
      {"abc", {"abc"}},
      {"ab cd", {"ab cd"}},  // exactly as wide as the limit
      {"ab cde", {"ab", "cde"}},
      {"abc de fg", {"abc", "de fg"}},
      {"abcdefgh ij", {"abcdefgh", "ij"}},  // a word too wide stays whole
      {"ab abcdefgh", {"ab", "abcdefgh"}},
      {"a b c d e f", {"a b c", "d e f"}},
      {"a\n\nb", {"a", "", "b"}},  // an empty line is kept
      {"a\n", {"a", ""}},
      {"\n", {"", ""}},
      {"abcdef\nab cdef", {"abcdef", "ab", "cdef"}},
  };
  for (const auto& [text, lines] : cases) {
    EXPECT_EQ(platform::WrapText(text, kFiveChars, FixedWidthFont()), lines) << '"' << text << '"';
  }
}

struct LayoutCase {
  const char* name;
  std::string message;
  int lines;
  int width;
  int height;
  TRect icon;
  TRect text;
  TRect button;
  TPoint label;
};

TEST(ErrorBoxLayout, PlacesIconTextAndButtonAroundTheWrappedMessage) {
  const std::string sixty_chars(60, 'x');
  const std::vector<LayoutCase> cases = {
      // One line, lower than the icon: centred beside it.
      {"one line",
       "Not enough timers available.",
       1,
       240,
       93,
       TRect::FromSize(12, 12, 32, 32),
       TRect::FromSize(54, 21, 168, 13),
       TRect::FromSize(82, 58, 75, 23),
       {113, 63}},
      // No text: the button's width and margins set the box's width.
      {"empty",
       "",
       1,
       99,
       93,
       TRect::FromSize(12, 12, 32, 32),
       TRect::FromSize(54, 21, 0, 13),
       TRect::FromSize(12, 58, 75, 23),
       {43, 63}},
      // Four lines, higher than the icon: the icon is centred beside them.
      {"taller than the icon",
       "a\nb\nc\nd",
       4,
       99,
       113,
       TRect::FromSize(12, 22, 32, 32),
       TRect::FromSize(54, 12, 6, 52),
       TRect::FromSize(12, 78, 75, 23),
       {43, 83}},
      // A line as wide as lines may grow, and one word more on the next.
      {"at the width limit",
       sixty_chars + " y",
       2,
       432,
       93,
       TRect::FromSize(12, 12, 32, 32),
       TRect::FromSize(54, 15, 360, 26),
       TRect::FromSize(178, 58, 75, 23),
       {209, 63}},
  };
  for (const auto& c : cases) {
    const ErrorBoxLayout layout = platform::LayOutErrorBox(c.message, FixedWidthFont());
    EXPECT_EQ(static_cast<int>(layout.lines.size()), c.lines) << c.name;
    EXPECT_EQ(layout.line_height, 13) << c.name;
    EXPECT_EQ(layout.width, c.width) << c.name;
    EXPECT_EQ(layout.height, c.height) << c.name;
    EXPECT_EQ(layout.icon, c.icon) << c.name;
    EXPECT_EQ(layout.text, c.text) << c.name;
    EXPECT_EQ(layout.button, c.button) << c.name;
    EXPECT_EQ(layout.button_label, c.label) << c.name;
  }
}

struct PlacementCase {
  const char* name;
  int width;
  int height;
  std::optional<TRect> owner;
  TPoint corner;
};

TEST(ErrorBoxPlacement, CentresOverTheOwnerOrTheScreenAndStaysOnTheScreen) {
  const TRect screen{0, 0, 1024, 768};
  const std::vector<PlacementCase> cases = {
      {"no owner", 200, 100, std::nullopt, {412, 334}},
      {"owner", 200, 100, TRect::FromSize(100, 100, 400, 300), {200, 200}},
      {"owner smaller than the box", 200, 100, TRect::FromSize(300, 300, 100, 50), {250, 275}},
      {"owner by the right edge", 200, 100, TRect::FromSize(900, 0, 200, 100), {824, 0}},
      {"owner by the bottom edge", 200, 100, TRect::FromSize(0, 700, 200, 100), {0, 668}},
      {"owner off the top left", 200, 100, TRect::FromSize(-400, -300, 200, 100), {0, 0}},
      {"larger than the screen", 2000, 1000, std::nullopt, {0, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(platform::PlaceErrorBox(c.width, c.height, screen, c.owner), c.corner) << c.name;
  }
}

// The icon's pixels: 'r' the disc, 'w' the cross, '.' left to the face.
std::vector<std::string> IconPicture(const std::vector<platform::ColorRun>& runs, TPoint corner) {
  std::vector<std::string> rows(32, std::string(32, '.'));
  for (const auto& run : runs) {
    EXPECT_EQ(run.rect.Height(), 1);
    EXPECT_FALSE(run.rect.Empty());
    const char mark = run.rgb == 0xE81123u ? 'r' : run.rgb == 0xFFFFFFu ? 'w' : '?';
    for (int x = run.rect.left; x < run.rect.right; ++x) {
      const int column = x - corner.x;
      const int row = run.rect.top - corner.y;
      if (row < 0 || row >= 32 || column < 0 || column >= 32) {
        ADD_FAILURE() << "pixel outside the icon at " << x << "," << run.rect.top;
        continue;
      }
      EXPECT_EQ(rows[row][column], '.') << "two runs over " << x << "," << run.rect.top;
      rows[row][column] = mark;
    }
  }
  return rows;
}

// As the X server draws a filled 32-pixel circle and two three-pixel lines
// with round ends from (10, 10) to (21, 21) and from (10, 21) to (21, 10).
TEST(ErrorBoxIcon, IsARedDiscWithAWhiteCrossAtItsCorner) {
  const std::vector<std::string> expected = {
      "................r...............", "...........rrrrrrrrrrr..........",
      ".........rrrrrrrrrrrrrrr........", ".......rrrrrrrrrrrrrrrrrrr......",
      "......rrrrrrrrrrrrrrrrrrrrr.....", ".....rrrrrrrrrrrrrrrrrrrrrrr....",
      "....rrrrrrrrrrrrrrrrrrrrrrrrr...", "...rrrrrrrrrrrrrrrrrrrrrrrrrrr..",
      "...rrrrrrrrrrrrrrrrrrrrrrrrrrr..", "..rrrrrrrwwwrrrrrrrrwwwrrrrrrrr.",
      "..rrrrrrrwwwwrrrrrrwwwwrrrrrrrr.", ".rrrrrrrrwwwwwrrrrwwwwwrrrrrrrrr",
      ".rrrrrrrrrwwwwwrrwwwwwrrrrrrrrrr", ".rrrrrrrrrrwwwwwwwwwwrrrrrrrrrrr",
      ".rrrrrrrrrrrwwwwwwwwrrrrrrrrrrrr", ".rrrrrrrrrrrrwwwwwwrrrrrrrrrrrrr",
      "rrrrrrrrrrrrrwwwwwwrrrrrrrrrrrrr", ".rrrrrrrrrrrwwwwwwwwrrrrrrrrrrrr",
      ".rrrrrrrrrrwwwwwwwwwwrrrrrrrrrrr", ".rrrrrrrrrwwwwwrrwwwwwrrrrrrrrrr",
      ".rrrrrrrrwwwwwrrrrwwwwwrrrrrrrrr", ".rrrrrrrrwwwwrrrrrrwwwwrrrrrrrrr",
      "..rrrrrrrwwwrrrrrrrrwwwrrrrrrrr.", "..rrrrrrrrrrrrrrrrrrrrrrrrrrrrr.",
      "...rrrrrrrrrrrrrrrrrrrrrrrrrrr..", "...rrrrrrrrrrrrrrrrrrrrrrrrrrr..",
      "....rrrrrrrrrrrrrrrrrrrrrrrrr...", ".....rrrrrrrrrrrrrrrrrrrrrrr....",
      "......rrrrrrrrrrrrrrrrrrrrr.....", ".......rrrrrrrrrrrrrrrrrrr......",
      ".........rrrrrrrrrrrrrrr........", "...........rrrrrrrrrrr..........",
  };
  for (const TPoint corner : {TPoint{0, 0}, TPoint{12, 40}}) {
    EXPECT_EQ(IconPicture(platform::ErrorIconRuns(corner), corner), expected)
        << "at " << corner.x << "," << corner.y;
  }
}

TEST(ErrorBoxKeys, EnterKeypadEnterEscapeAndSpaceDismissItAndNoOtherKey) {
  const struct {
    const char* name;
    std::uint32_t keysym;
    bool dismisses;
  } keys[] = {
      {"Return", 0xff0d, true},    {"KP_Enter", 0xff8d, true},   {"Escape", 0xff1b, true},
      {"space", 0x0020, true},     {"Tab", 0xff09, false},       {"a", 0x0061, false},
      {"KP_Space", 0xff80, false}, {"BackSpace", 0xff08, false},
  };
  for (const auto& key : keys)
    EXPECT_EQ(platform::DismissesErrorBox(key.keysym), key.dismisses) << key.name;
}

}  // namespace
