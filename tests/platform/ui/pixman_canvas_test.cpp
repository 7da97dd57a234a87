/*
 * Paints small programs of canvas calls into memory images and checks the resulting pixels. The
 * first suite runs each program through the Xft canvas on an X pixmap and through the pixman
 * canvas at scale one, and requires equal pixels. The second suite uses pixman alone and compares
 * its output at several scales with device rectangles worked out by rounding. Both read their
 * images into Pixels, which drops the top byte so that the sources can be compared.
 */
#include "platform/ui/wayland/pixman_canvas.h"

// Before Xlib, whose macro None clashes with a GoogleTest name.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/ui/color.h"
#include "platform/ui/x11/xft_canvas.h"
#include "platform/ui/x11/xft_font.h"
#include "platform/x11/unique_x_resource.h"
#include "tests/support/x_session.h"

namespace {

using platform::TCanvas;
using platform::TFont;
using platform::TPoint;
using platform::TRect;

// The image keeps this size in device pixels at each scale. At scale 2 only 48 by 20 logical
// pixels fit, so a shape ending at logical y = 20 just reaches the bottom row.
constexpr int kWidth = 96;
constexpr int kHeight = 40;
constexpr std::uint32_t kBtnFace = 0xF0F0F0;

using UniqueImage = std::unique_ptr<pixman_image_t, decltype(&pixman_image_unref)>;

// Pixels as 0xRRGGBB, row by row.
struct Pixels {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> rgb;
  // Does no bounds check: x and y must lie inside the image.
  std::uint32_t At(int x, int y) const { return rgb[static_cast<std::size_t>(y * width + x)]; }
};

Pixels ReadImage(pixman_image_t* image) {
  Pixels pixels{pixman_image_get_width(image), pixman_image_get_height(image), {}};
  const std::uint32_t* data = pixman_image_get_data(image);
  // The stride comes in bytes and is divided by four to step in 32-bit pixels, so the image must
  // have a 32-bit format. Rows are found by stride, not by width.
  const int stride = pixman_image_get_stride(image) / 4;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      pixels.rgb.push_back(data[y * stride + x] & 0xFFFFFF);
  return pixels;
}

UniqueImage CreateImage(pixman_format_code_t format, int width, int height) {
  // Given no bits, pixman allocates them, clears them to zero and frees them with the image. The
  // scale tests rely on this: a pixel nobody painted reads as 0.
  return UniqueImage(pixman_image_create_bits(format, width, height, nullptr, 0),
                     &pixman_image_unref);
}

// The width and height are device pixels and are not multiplied by the scale. The canvas gets no
// scale argument of its own; the scale reaches it through the font cache.
Pixels PaintWithPixman(const std::function<void(TCanvas&)>& program, double scale,
                       pixman_format_code_t format = PIXMAN_x8r8g8b8, int width = kWidth,
                       int height = kHeight) {
  UniqueImage image = CreateImage(format, width, height);
  platform::FreeTypeFontCache fonts(scale);
  platform::PixmanCanvas canvas(image.get(), fonts);
  program(canvas);
  return ReadImage(image.get());
}

// The font's colour is passed in blue-green-red order, unlike the 0xRRGGBB of the fills.
TFont FontIn(std::uint32_t bgr, bool bold = false, bool underline = false) {
  TFont font;
  font.SetColor(static_cast<platform::TColor>(bgr));
  platform::TFontStyles style;
  if (bold)
    style.Include(platform::TFontStyle::fsBold);
  if (underline)
    style.Include(platform::TFontStyle::fsUnderline);
  font.SetStyle(style);
  return font;
}

struct Program {
  const char* name;
  std::function<void(TCanvas&)> paint;
};

// Covers the whole canvas. Each program starts with it because a new X pixmap has undefined
// contents, which would otherwise show up as differences.
void Background(TCanvas& canvas) {
  canvas.FillRect({0, 0, kWidth, kHeight}, kBtnFace);
}

// What the form's controls paint, and the edges of it.
const Program kPrograms[] = {
    {"Fills",
     [](TCanvas& c) {
       Background(c);
       c.FillRect({3, 4, 20, 9}, 0x102030);
       c.FillRect({10, 6, 40, 30}, 0xFF0000);
       // Starts outside the top left corner, so only the part from (0, 0) to (4, 3) can land on
       // the image. The next fill does the same at the bottom right.
       c.FillRect({-5, -5, 4, 3}, 0x00FF00);
       c.FillRect({90, 35, 120, 60}, 0x0000FF);
       // Left equals right, so the rectangle is empty and has no pixel to paint.
       c.FillRect({50, 10, 50, 20}, 0x000000);
     }},
    {"Frames",
     [](TCanvas& c) {
       Background(c);
       c.FrameRect({2, 2, 30, 20}, 0x000000);
       // Frames too small for an ordinary border: a single pixel, one two pixels wide with no
       // interior, one of 3 by 3 with a single pixel inside, then lines one pixel wide and one
       // pixel high.
       c.FrameRect({40, 5, 41, 6}, 0xA0A0A0);
       c.FrameRect({45, 5, 47, 15}, 0x696969);
       c.FrameRect({50, 5, 53, 8}, 0xFFFFFF);
       c.FrameRect({56, 5, 57, 12}, 0x000080);
       c.FrameRect({58, 5, 66, 6}, 0x000080);
       c.FrameRect({60, 30, 100, 50}, 0x123456);
     }},
    {"ScrollBarArrows",
     [](TCanvas& c) {
       Background(c);
       c.FillRect({0, 0, 17, 17}, kBtnFace);
       c.FillPolygon({{4, 8}, {12, 3}, {12, 13}}, 0x000000);
       c.FillPolygon({{30, 8}, {22, 3}, {22, 13}}, 0x000000);
       c.FillPolygon({{48, 4}, {43, 12}, {53, 12}}, 0x000000);
       c.FillPolygon({{64, 12}, {59, 4}, {69, 4}}, 0x000000);
       c.FillPolygon({{74, 20}, {72, 18}, {76, 18}}, 0x000000);
     }},
    {"SlantedPolygons",
     [](TCanvas& c) {
       Background(c);
       // Slanted edges cut through pixels, so both canvases must agree on which of the cut pixels
       // belong to the polygon.
       c.FillPolygon({{2, 2}, {37, 9}, {11, 31}}, 0x8000FF);
       c.FillPolygon({{50, 3}, {90, 5}, {85, 38}, {55, 30}}, 0x00A0A0);
       c.FillPolygon({{-10, 20}, {20, 39}, {-3, 45}}, 0x404040);
     }},
    {"ClippedFills",
     [](TCanvas& c) {
       Background(c);
       c.PushClip({10, 5, 60, 30});
       c.FillRect({0, 0, 96, 40}, 0xC0C0C0);
       // Overlaps the outer clip in {40, 5, 60, 20}, so the calls up to the next PopClip compare
       // what a nested clip leaves visible.
       c.PushClip({40, 0, 90, 20});
       c.FillRect({0, 0, 96, 40}, 0x800000);
       c.FrameRect({35, 2, 70, 25}, 0x000000);
       c.FillPolygon({{30, 0}, {70, 10}, {30, 20}}, 0x00FF00);
       c.PopClip();
       // The outer clip is in force again and cuts this to {10, 25, 20, 30}.
       c.FillRect({5, 25, 20, 35}, 0x0000FF);
       c.PopClip();
       // Lies below both clips, so it shows only if the last PopClip removed the clipping
       // entirely.
       c.FillRect({0, 36, 96, 40}, 0x00FFFF);
     }},
    {"LabelsInTwoColours",
     [](TCanvas& c) {
       Background(c);
       c.TextOut(8, 4, "Label1", FontIn(0x000000));
       c.TextOut(48, 4, "Label2", FontIn(0x0000FF));
       c.TextOut(8, 20, "OK Wavy", FontIn(0xFF0000, true));
     }},
    {"LargeText",
     [](TCanvas& c) {
       Background(c);
       TFont large = FontIn(0x000000);
       // One text has a negative height and the other a positive one, so both signs are compared.
       large.SetHeight(-19);
       c.TextOut(2, 2, "Hover gy", large);
       large.SetHeight(24);
       c.TextOut(50, 10, "Aq", large);
     }},
    {"ClippedAndUnderlinedText",
     [](TCanvas& c) {
       Background(c);
       c.PushClip({8, 4, 26, 14});
       c.TextOut(8, 4, "Label1", FontIn(0x000000));
       c.PopClip();
       c.TextOut(40, 20, "fij", FontIn(0x008000, false, true));
       // A clip of zero width: the text under it must leave no ink.
       c.PushClip({0, 0, 0, 40});
       c.TextOut(0, 0, "hidden", FontIn(0x000000));
       c.PopClip();
     }},
};

std::string ProgramName(const testing::TestParamInfo<Program>& info) {
  return info.param.name;
}

class PixmanCanvasMatchesX : public testing::TestWithParam<Program> {
 protected:
  Pixels PaintWithX(const std::function<void(TCanvas&)>& program) {
    Display* display = session_.Connection();
    const int screen = DefaultScreen(display);
    // Depth 24 has to match the default visual the canvas draws with.
    const platform::UniquePixmap pixmap(
        display, XCreatePixmap(display, session_.Root(), kWidth, kHeight, 24));
    {
      // The scope destroys the canvas and its fonts before the pixels are read and while the
      // pixmap still exists.
      platform::FontCache fonts(display);
      platform::XftCanvas canvas(display, pixmap.Get(), DefaultVisual(display, screen),
                                 DefaultColormap(display, screen), fonts);
      program(canvas);
    }
    XImage* image = XGetImage(display, pixmap.Get(), 0, 0, kWidth, kHeight, AllPlanes, ZPixmap);
    Pixels pixels{kWidth, kHeight, {}};
    for (int y = 0; y < kHeight; ++y)
      for (int x = 0; x < kWidth; ++x)
        pixels.rgb.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFF);
    XDestroyImage(image);
    return pixels;
  }

  testsupport::XSession session_{{.window_manager = false}};
};

// Counts the differing pixels and names the first, so a failure shows where.
void ExpectSamePixels(const Pixels& expected, const Pixels& actual) {
  // The size of the expected image drives the loops, so the actual one must be at least as large.
  int differing = 0;
  for (int y = 0; y < expected.height; ++y) {
    for (int x = 0; x < expected.width; ++x) {
      if (expected.At(x, y) == actual.At(x, y))
        continue;
      if (differing++ == 0)
        ADD_FAILURE() << "first difference at (" << x << ", " << y << "): X " << std::hex
                      << expected.At(x, y) << ", pixman " << actual.At(x, y);
    }
  }
  EXPECT_EQ(differing, 0);
}

TEST_P(PixmanCanvasMatchesX, PaintsTheSamePixelsAtScaleOne) {
  const Pixels x = PaintWithX(GetParam().paint);
  // X paints once and serves as the reference for both formats, with and without an alpha channel.
  for (pixman_format_code_t format : {PIXMAN_x8r8g8b8, PIXMAN_a8r8g8b8}) {
    SCOPED_TRACE(format == PIXMAN_x8r8g8b8 ? "x8r8g8b8" : "a8r8g8b8");
    ExpectSamePixels(x, PaintWithPixman(GetParam().paint, 1, format));
  }
}

INSTANTIATE_TEST_SUITE_P(Programs, PixmanCanvasMatchesX, testing::ValuesIn(kPrograms), ProgramName);

struct ScaledRect {
  const char* name;
  double scale;
  TRect device;
};

std::string ScaleName(const testing::TestParamInfo<ScaledRect>& info) {
  return info.param.name;
}

class PixmanCanvasScale : public testing::TestWithParam<ScaledRect> {};

// Whether exactly the pixels of `inside` differ from `background`.
void ExpectPaintedExactly(const Pixels& pixels, const TRect& inside, std::uint32_t rgb,
                          std::uint32_t background) {
  int wrong = 0;
  // Checks both directions: a missing pixel inside and a stray one outside each add one.
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x)
      wrong += pixels.At(x, y) != (inside.Contains({x, y}) ? rgb : background);
  EXPECT_EQ(wrong, 0);
}

TEST_P(PixmanCanvasScale, FillsTheRoundedDeviceRect) {
  const Pixels pixels = PaintWithPixman(
      [](TCanvas& c) {
        c.FillRect({10, 10, 20, 20}, 0xFF0000);
      },
      GetParam().scale);
  ExpectPaintedExactly(pixels, GetParam().device, 0xFF0000, 0);
}

TEST_P(PixmanCanvasScale, TilesNeighbouringRectsWithoutGapOrOverlap) {
  const std::uint32_t colours[] = {0xFF0000, 0x00FF00, 0x0000FF};
  // Edges are rounded, not widths. At 1.25 they become 0, 9, 16 and 26, giving widths 9, 7 and 10.
  // Rounding the middle width by itself would give 8 and run into the next rectangle.
  const int edges[] = {0, 7, 13, 21};
  const double scale = GetParam().scale;
  const Pixels pixels = PaintWithPixman(
      [&](TCanvas& c) {
        for (int i = 0; i < 3; ++i)
          c.FillRect({edges[i], 3, edges[i + 1], 8}, colours[i]);
      },
      scale);
  const int row = static_cast<int>(5 * scale);
  const int right = static_cast<int>(std::lround(21 * scale));
  for (int x = 0; x < right; ++x)
    EXPECT_NE(pixels.At(x, row), 0u) << "gap at " << x;
  // The first pixel past the last edge must still be unpainted.
  EXPECT_EQ(pixels.At(right, row), 0u);
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    // Counting the colour over the full row also catches overlap, since a rectangle painted over
    // by its neighbour comes out too narrow.
    const int width = static_cast<int>(std::count(
        pixels.rgb.begin() + row * kWidth, pixels.rgb.begin() + (row + 1) * kWidth, colours[i]));
    EXPECT_EQ(width, std::lround(edges[i + 1] * scale) - std::lround(edges[i] * scale));
  }
}

TEST_P(PixmanCanvasScale, FramesWithOneLogicalPixel) {
  const double scale = GetParam().scale;
  const Pixels pixels = PaintWithPixman(
      [](TCanvas& c) {
        c.FrameRect({10, 10, 20, 20}, 0xFF0000);
      },
      scale);
  const TRect outer = GetParam().device;
  // The border lies between rounded logical edges, so its sides can differ in thickness. At 1.5
  // the left side runs from 15 to 17, two pixels, and the right side from 29 to 30, one pixel.
  const TRect inner{
      static_cast<int>(std::lround(11 * scale)), static_cast<int>(std::lround(11 * scale)),
      static_cast<int>(std::lround(19 * scale)), static_cast<int>(std::lround(19 * scale))};
  int wrong = 0;
  for (int y = 0; y < pixels.height; ++y)
    for (int x = 0; x < pixels.width; ++x) {
      const bool edge = outer.Contains({x, y}) && !inner.Contains({x, y});
      wrong += pixels.At(x, y) != (edge ? 0xFF0000u : 0u);
    }
  EXPECT_EQ(wrong, 0);
}

TEST_P(PixmanCanvasScale, ClipsAtTheRoundedDeviceRect) {
  const Pixels pixels = PaintWithPixman(
      [](TCanvas& c) {
        c.PushClip({10, 10, 20, 20});
        c.FillRect({0, 0, 60, 30}, 0x00FF00);
        // Same colour as the fill, which already covers the clip, so the polygon can change the
        // result only by escaping the clip.
        c.FillPolygon({{0, 0}, {60, 0}, {0, 30}}, 0x00FF00);
        c.PopClip();
      },
      GetParam().scale);
  ExpectPaintedExactly(pixels, GetParam().device, 0x00FF00, 0);
}

// The rows holding ink of `text` drawn at (2, 2).
int InkRows(double scale, const char* text) {
  // White on the zeroed image, so partly covered edge pixels count as ink too.
  const Pixels pixels =
      PaintWithPixman([&](TCanvas& c) { c.TextOut(2, 2, text, FontIn(0xFFFFFF)); }, scale);
  int rows = 0;
  for (int y = 0; y < pixels.height; ++y) {
    bool ink = false;
    for (int x = 0; x < pixels.width; ++x)
      ink = ink || pixels.At(x, y) != 0;
    rows += ink;
  }
  return rows;
}

TEST_P(PixmanCanvasScale, DrawsTextAtDevicePixels) {
  const double scale = GetParam().scale;
  const int unscaled = InkRows(1, "Label1");
  // Guards the division below and fails if no ink was drawn at all.
  ASSERT_GT(unscaled, 0);
  const double ratio = static_cast<double>(InkRows(scale, "Label1")) / unscaled;
  // Rounding keeps the height from scaling exactly. With ten rows at scale 1, scale 1.5 accepts 13
  // to 18. At 1.25 the lower bound is 1, so text left unscaled fails.
  EXPECT_GT(ratio, scale * 0.8);
  EXPECT_LT(ratio, scale * 1.25);
}

INSTANTIATE_TEST_SUITE_P(Scales, PixmanCanvasScale,
                         testing::Values(ScaledRect{"One", 1, {10, 10, 20, 20}},
                                         ScaledRect{"OneAndAHalf", 1.5, {15, 15, 30, 30}},
                                         ScaledRect{"Two", 2, {20, 20, 40, 40}},
                                         ScaledRect{"OneAndAQuarter", 1.25, {13, 13, 25, 25}}),
                         ScaleName);

}  // namespace
