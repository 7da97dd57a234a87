// Drives a running hoverpulse for the demo: rests the pointer on a point of
// the window's client area, records the screen around the window as PPM
// frames at a steady rate, then closes the window as the user would.
//
//   screen_recorder --window TITLE --hover X,Y --frames N --every MS --out DIR
//                   [--margin PX] [--close]

// gtest is not used here, but keep the X headers last as everywhere else.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include "tests/support/x_session.h"

namespace {

struct Options {
  std::string window = "Form1";
  int hover_x = 127, hover_y = 38;
  int frames = 48;
  int every_ms = 16;
  int margin = 40;
  std::string out = ".";
  bool close = false;
};

bool ParsePair(const char* text, int& a, int& b) {
  return std::sscanf(text, "%d,%d", &a, &b) == 2;
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    const char* value = i + 1 < argc ? argv[i + 1] : "";
    if (arg == "--window")
      options.window = argv[++i];
    else if (arg == "--hover" && ParsePair(value, options.hover_x, options.hover_y))
      ++i;
    else if (arg == "--frames")
      options.frames = std::atoi(argv[++i]);
    else if (arg == "--every")
      options.every_ms = std::atoi(argv[++i]);
    else if (arg == "--margin")
      options.margin = std::atoi(argv[++i]);
    else if (arg == "--out")
      options.out = argv[++i];
    else if (arg == "--close")
      options.close = true;
    else {
      std::fprintf(stderr, "screen_recorder: unknown argument %s\n", arg.c_str());
      std::exit(2);
    }
  }
  return options;
}

void WritePpm(const std::string& path, const testsupport::Image& image) {
  FILE* file = std::fopen(path.c_str(), "wb");
  if (file == nullptr) {
    std::perror(path.c_str());
    std::exit(1);
  }
  std::fprintf(file, "P6\n%d %d\n255\n", image.width, image.height);
  for (std::uint32_t pixel : image.pixels) {
    const unsigned char rgb[3] = {static_cast<unsigned char>(pixel >> 16),
                                  static_cast<unsigned char>(pixel >> 8),
                                  static_cast<unsigned char>(pixel)};
    std::fwrite(rgb, 1, 3, file);
  }
  std::fclose(file);
}

testsupport::Image CaptureRoot(Display* display, int x, int y, int width, int height) {
  XImage* raw =
      XGetImage(display, DefaultRootWindow(display), x, y, width, height, AllPlanes, ZPixmap);
  testsupport::Image image{x, y, width, height, {}};
  if (raw == nullptr)
    return image;
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      image.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(raw, col, row)) & 0xFFFFFFu);
    }
  }
  XDestroyImage(raw);
  return image;
}

bool SamePlace(const testsupport::ScreenRect& a, const testsupport::ScreenRect& b) {
  return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height;
}

// Until its first paint the client area holds only the form's colour.
bool ShowsPaint(const testsupport::Image& image) {
  return !image.pixels.empty() &&
         std::any_of(image.pixels.begin(), image.pixels.end(),
                     [&](std::uint32_t pixel) { return pixel != image.pixels.front(); });
}

// A window manager may still be placing the window, or fading it in: it has
// settled once its client area shows painted, in the same place and the
// same picture, in several captures in a row.
bool WaitForSettledWindow(Display* display, ::Window window) {
  constexpr int kSameInARow = 5;
  testsupport::ScreenRect last_area;
  testsupport::Image last;
  int same = 0;
  return testsupport::WaitUntil(
      [&] {
        const auto area = testsupport::ClientAreaOnScreen(display, window);
        testsupport::Image now;
        if (area.width > 0 && area.height > 0) {
          const testsupport::IgnoredXErrors off_screen(display);
          now = CaptureRoot(display, area.x, area.y, area.width, area.height);
        }
        const bool unchanged =
            ShowsPaint(now) && SamePlace(area, last_area) && now.pixels == last.pixels;
        same = unchanged ? same + 1 : 0;
        last_area = area;
        last = std::move(now);
        return same + 1 >= kSameInARow;
      },
      std::chrono::seconds(20), std::chrono::milliseconds(20));
}

}  // namespace

int main(int argc, char** argv) {
  const Options options = Parse(argc, argv);
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    std::fprintf(stderr, "screen_recorder: cannot open display\n");
    return 1;
  }
  const auto window =
      testsupport::FindWindowByName(display, options.window, std::chrono::seconds(10));
  if (!window) {
    std::fprintf(stderr, "screen_recorder: no window titled %s\n", options.window.c_str());
    return 1;
  }
  if (!WaitForSettledWindow(display, *window)) {
    std::fprintf(stderr, "screen_recorder: the window never settled on screen\n");
    return 1;
  }
  const auto client = testsupport::ClientAreaOnScreen(display, *window);
  XTestFakeMotionEvent(display, 0, client.x + options.hover_x, client.y + options.hover_y,
                       CurrentTime);
  XSync(display, False);

  std::filesystem::create_directories(options.out);
  const int x = std::max(0, client.x - options.margin);
  const int y = std::max(0, client.y - options.margin);
  const int width = client.width + 2 * options.margin;
  const int height = client.height + 2 * options.margin;
  auto next = std::chrono::steady_clock::now();
  for (int frame = 0; frame < options.frames; ++frame) {
    char name[32];
    std::snprintf(name, sizeof name, "/frame-%04d.ppm", frame);
    WritePpm(options.out + name, CaptureRoot(display, x, y, width, height));
    next += std::chrono::milliseconds(options.every_ms);
    std::this_thread::sleep_until(next);
  }
  if (options.close)
    testsupport::SendDeleteWindow(display, *window);
  XCloseDisplay(display);
  return 0;
}
