/*
 * Works out the error box from its message and font metrics, then paints its face through a
 * TCanvas. LayOutErrorBox wraps the message first, since the number and width of the lines fix the
 * text rectangle, which in turn fixes the box width and the button's place. The icon is computed
 * pixel by pixel from a disc and two strokes, and handed over as horizontal runs. Nothing here
 * keeps state between calls, so the same layout and runs can serve repeated paints.
 */
#include "platform/ui/error_box_layout.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

constexpr int kMargin = 12;
constexpr int kIconSize = 32;
constexpr int kIconGap = 10;
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 23;
constexpr int kButtonGap = 14;

constexpr std::uint32_t kIconColor = 0xE81123;
constexpr std::uint32_t kIconMarkColor = 0xFFFFFF;
// The cross's strokes, in a 32-pixel icon: from 10 pixels in at each corner,
// three pixels wide with round ends.
constexpr int kMarkInset = 10;
constexpr double kMarkHalfWidth = 1.5;

// Fills each line greedily, word by word. An empty paragraph gives one empty line, which keeps
// blank lines in the message. Consecutive spaces make empty words, so they survive inside a line
// but vanish at the start of one.
std::vector<std::string> WrapParagraph(std::string_view paragraph, int max_width,
                                       const TextMetrics& font) {
  std::vector<std::string> lines;
  std::string line;
  std::size_t word_start = 0;
  while (word_start <= paragraph.size()) {
    std::size_t word_end = paragraph.find(' ', word_start);
    if (word_end == std::string_view::npos)
      word_end = paragraph.size();
    const std::string word(paragraph.substr(word_start, word_end - word_start));
    std::string candidate = line.empty() ? word : line + " " + word;
    // The test for an empty line lets a word wider than the limit through, instead of pushing an
    // empty line before it.
    if (!line.empty() && font.width(candidate) > max_width) {
      lines.push_back(std::move(line));
      candidate = word;
    }
    line = std::move(candidate);
    word_start = word_end + 1;
  }
  lines.push_back(std::move(line));
  return lines;
}

int WidestLine(const std::vector<std::string>& lines, const TextMetrics& font) {
  int widest = 0;
  for (const auto& line : lines)
    widest = std::max(widest, font.width(line));
  return widest;
}

// Pixel centres lie on whole coordinates, as X draws them; a centre on the
// rim belongs to the disc where the disc lies to its right or below it.
bool InDisc(int dx, int dy, int radius) {
  // With radius 16, dx = -16 on the middle row is in and dx = 16 is out, so the disc spans exactly
  // 32 pixels.
  const int distance = dx * dx + dy * dy;
  const int limit = radius * radius;
  return distance < limit || (distance == limit && (dx < 0 || (dx == 0 && dy < 0)));
}

double SquaredDistanceToSegment(double x, double y, TPoint from, TPoint to) {
  const double along_x = to.x - from.x;
  const double along_y = to.y - from.y;
  const double length = along_x * along_x + along_y * along_y;
  // The position of the nearest point along the segment, 0 at one end and 1 at the other. Clamping
  // it measures pixels beyond an end from that end, which rounds the strokes.
  double t = length > 0 ? ((x - from.x) * along_x + (y - from.y) * along_y) / length : 0;
  t = std::clamp(t, 0.0, 1.0);
  const double dx = x - (from.x + t * along_x);
  const double dy = y - (from.y + t * along_y);
  return dx * dx + dy * dy;
}

bool OnMark(int x, int y) {
  constexpr int kNear = kMarkInset;
  // 32 - 1 - 10 = 21, so the strokes join pixels 10 and 21. Next to the end (10, 10), pixel (12,
  // 10) has squared distance 2, under the limit of 2.25, and is white; (13, 10) has 4.5 and is
  // not.
  constexpr int kFar = kIconSize - 1 - kMarkInset;
  constexpr double kLimit = kMarkHalfWidth * kMarkHalfWidth;
  return SquaredDistanceToSegment(x, y, {kNear, kNear}, {kFar, kFar}) < kLimit ||
         SquaredDistanceToSegment(x, y, {kNear, kFar}, {kFar, kNear}) < kLimit;
}

// The colour of the icon's pixel (x, y), counted from its top-left corner.
std::optional<std::uint32_t> IconPixel(int x, int y) {
  // The cross lies within the disc, so it has to be tested first or the red would cover it.
  if (OnMark(x, y))
    return kIconMarkColor;
  constexpr int kRadius = kIconSize / 2;
  if (InDisc(x - kRadius, y - kRadius, kRadius))
    return kIconColor;
  return std::nullopt;
}

// Merges neighbouring pixels of one colour into a run and skips those outside the disc. Row 0
// touches the disc only at x = 16, so it yields a single one-pixel run.
void AddRowRuns(TPoint corner, int y, std::vector<ColorRun>& runs) {
  int x = 0;
  while (x < kIconSize) {
    const std::optional<std::uint32_t> color = IconPixel(x, y);
    int end = x + 1;
    while (end < kIconSize && IconPixel(end, y) == color)
      ++end;
    if (color)
      runs.push_back({TRect::FromSize(corner.x + x, corner.y + y, end - x, 1), *color});
    x = end;
  }
}

}  // namespace

std::vector<std::string> WrapText(const std::string& text, int max_width, const TextMetrics& font) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  do {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos)
      end = text.size();
    for (auto& line :
         WrapParagraph(std::string_view(text).substr(start, end - start), max_width, font)) {
      lines.push_back(std::move(line));
    }
    // Stepping past the newline can land on text.size(), which is still a valid start: "a\n" gives
    // "a" and an empty line, and an empty text gives one empty line.
    start = end + 1;
  } while (start <= text.size());
  return lines;
}

ErrorBoxLayout LayOutErrorBox(const std::string& message, const TextMetrics& font) {
  ErrorBoxLayout layout;
  layout.lines = WrapText(message, kErrorBoxMaxTextWidth, font);
  layout.line_height = font.ascent + font.descent;
  const int text_width = WidestLine(layout.lines, font);
  const int text_height = layout.line_height * static_cast<int>(layout.lines.size());
  // The icon and the text are each centred in the taller of the two. One 14-pixel line beside the
  // 32-pixel icon starts 9 pixels below the icon's top.
  const int content_height = std::max(kIconSize, text_height);
  layout.icon =
      TRect::FromSize(kMargin, kMargin + (content_height - kIconSize) / 2, kIconSize, kIconSize);
  layout.text =
      TRect::FromSize(kMargin + kIconSize + kIconGap, kMargin + (content_height - text_height) / 2,
                      text_width, text_height);
  // Leaves 18 pixels to the right of the text, but never makes the box narrower than the button
  // with a margin on both sides, 99 pixels.
  layout.width = std::max(layout.text.right + kMargin + kMargin / 2, kButtonWidth + 2 * kMargin);
  const int button_top = kMargin + content_height + kButtonGap;
  layout.button =
      TRect::FromSize((layout.width - kButtonWidth) / 2, button_top, kButtonWidth, kButtonHeight);
  layout.height = layout.button.bottom + kMargin;
  // Centres ascent plus descent in the button. With ascent 11, descent 3 and button_top 58, the
  // baseline is 58 + 31 / 2 = 73 and the label's top 62.
  const int label_baseline = button_top + (kButtonHeight + font.ascent - font.descent) / 2;
  layout.button_label = {layout.button.left + (kButtonWidth - font.width(kErrorBoxButtonLabel)) / 2,
                         label_baseline - font.ascent};
  return layout;
}

TPoint PlaceErrorBox(int width, int height, const TRect& screen,
                     const std::optional<TRect>& owner) {
  const TRect area = owner.value_or(screen);
  const int x = area.left + (area.Width() - width) / 2;
  const int y = area.top + (area.Height() - height) / 2;
  // std::clamp needs an upper bound no lower than the lower one; the inner max ensures that when
  // the box is larger than the screen.
  return {std::clamp(x, screen.left, std::max(screen.left, screen.right - width)),
          std::clamp(y, screen.top, std::max(screen.top, screen.bottom - height))};
}

std::vector<ColorRun> ErrorIconRuns(TPoint corner) {
  std::vector<ColorRun> runs;
  for (int y = 0; y < kIconSize; ++y)
    AddRowRuns(corner, y, runs);
  return runs;
}

TFont ErrorBoxFont() {
  TFont font;
  // Name and height equal TFont's defaults but are set here, so the box does not depend on them;
  // the colour replaces the default clWindowText.
  font.SetName("Tahoma");
  font.SetHeight(-11);
  font.SetColor(clBlack);
  return font;
}

void PaintErrorBoxFace(TCanvas& canvas, const ErrorBoxLayout& layout,
                       const std::vector<ColorRun>& icon, const TFont& font) {
  // The face goes first, because the icon's runs leave out the corners around the disc and the
  // face must show there.
  canvas.FillRect(TRect::FromSize(0, 0, layout.width, layout.height), kErrorBoxFaceColor);
  for (const ColorRun& run : icon)
    canvas.FillRect(run.rect, run.rgb);
  int top = layout.text.top;
  for (const std::string& line : layout.lines) {
    canvas.TextOut(layout.text.left, top, line, font);
    top += layout.line_height;
  }
}

bool DismissesErrorBox(std::uint32_t keysym) {
  constexpr std::uint32_t kReturn = 0xff0d;
  constexpr std::uint32_t kKeypadEnter = 0xff8d;
  constexpr std::uint32_t kEscape = 0xff1b;
  constexpr std::uint32_t kSpace = 0x0020;
  return keysym == kReturn || keysym == kKeypadEnter || keysym == kEscape || keysym == kSpace;
}

}  // namespace platform
