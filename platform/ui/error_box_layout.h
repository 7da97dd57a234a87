#pragma once

// Where the parts of the error box go, worked out without a display: the
// message's lines, the icon, the text, the OK button, the box's size and its
// place on the screen; and the keys that dismiss it.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/geometry.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"

namespace platform {

// What the layout needs to know of the font the box draws with.
struct TextMetrics {
  std::function<int(const std::string& utf8)> width;
  int ascent = 0;
  int descent = 0;
};

// Rectangles relative to the box's top-left corner.
struct ErrorBoxLayout {
  int width = 0;
  int height = 0;
  std::vector<std::string> lines;
  int line_height = 0;
  TRect icon;
  TRect text;
  TRect button;
  // The top-left corner of the button's "OK".
  TPoint button_label;
};

inline constexpr char kErrorBoxButtonLabel[] = "OK";
inline constexpr int kErrorBoxMaxTextWidth = 360;

// Whether the key typing `keysym` dismisses the box: Enter, keypad Enter,
// Escape or Space. Keysyms are X's, which xkbcommon shares.
bool DismissesErrorBox(std::uint32_t keysym);

// Breaks at newlines, and at spaces where a line would grow wider than
// `max_width`; a word wider than that stays whole on a line of its own.
std::vector<std::string> WrapText(const std::string& text, int max_width, const TextMetrics& font);

ErrorBoxLayout LayOutErrorBox(const std::string& message, const TextMetrics& font);

// The top-left corner of a box of this size: centred over `owner` when there
// is one, else on `screen`, and moved as little as it takes to lie wholly on
// the screen (or at its top-left corner, when larger).
TPoint PlaceErrorBox(int width, int height, const TRect& screen, const std::optional<TRect>& owner);

// The error icon, a red disc with a white cross filling the layout's 32 × 32
// icon square whose top-left corner is `corner`, as one-pixel-high runs of
// one colour (0xRRGGBB).
struct ColorRun {
  TRect rect;
  std::uint32_t rgb = 0;
  bool operator==(const ColorRun&) const = default;
};
std::vector<ColorRun> ErrorIconRuns(TPoint corner);

// The box's face colour, and what it draws its text with, on every window
// system.
inline constexpr std::uint32_t kErrorBoxFaceColor = 0xF0F0F0;
TFont ErrorBoxFont();

// The box's face, icon and message lines; its button paints itself.
void PaintErrorBoxFace(TCanvas& canvas, const ErrorBoxLayout& layout,
                       const std::vector<ColorRun>& icon, const TFont& font);

}  // namespace platform
