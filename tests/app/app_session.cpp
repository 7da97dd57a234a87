#include "tests/app/app_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <thread>

namespace e2e {
namespace {

using namespace std::chrono_literals;

struct Extents {
  long left = 0, right = 0, top = 0, bottom = 0;
};

Extents FrameExtents(Display* display, ::Window client) {
  const auto values = testsupport::ReadCardinalProperty(display, client, "_NET_FRAME_EXTENTS");
  if (values.size() != 4)
    return {};
  return {values[0], values[1], values[2], values[3]};
}

// A sanitizer build reports the suppressions it used at exit; the program's
// standard error should hold only what the program itself says.
testsupport::ChildProcess::Environment ProgramEnvironment(const testsupport::XSession& session) {
  testsupport::ChildProcess::Environment environment = session.ClientEnvironment();
  const char* leak_options = std::getenv("LSAN_OPTIONS");
  environment.emplace_back("LSAN_OPTIONS",
                           std::string(leak_options ? leak_options : "") + ":print_suppressions=0");
  return environment;
}

// The window's own pixels, or nullptr while it cannot be read (a window
// manager may hold it unviewable for a moment).
XImage* OwnPixels(Display* display, ::Window window, int width, int height) {
  const testsupport::IgnoredXErrors ignored(display);
  return XGetImage(display, window, 0, 0, static_cast<unsigned>(width),
                   static_cast<unsigned>(height), AllPlanes, ZPixmap);
}

// Until its first paint the window holds only the form's colour; the paint
// writes the labels' captions.
bool ShowsText(const testsupport::Image& painted) {
  return !painted.pixels.empty() &&
         std::any_of(painted.pixels.begin(), painted.pixels.end(),
                     [&](std::uint32_t pixel) { return pixel != painted.pixels.front(); });
}

}  // namespace

std::string ProgramPath() {
  return HOVERPULSE_EXECUTABLE;
}

AppSession::AppSession(testsupport::XSessionOptions options) : session_(options) {
  program_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{ProgramPath()},
                                                         ProgramEnvironment(session_));
  const auto window = testsupport::FindWindowByName(Connection(), "Form1", 15s);
  if (!window)
    throw std::runtime_error("the program's window did not appear");
  client_ = *window;
  // Settled once the window manager has framed it and the frame is sized. A
  // Wayland compositor may draw no frame, or tile the window: there the
  // screen showing the window as painted is enough.
  if (!session_.OnWayland())
    testsupport::WaitUntil(
        [&] {
          const Extents e = FrameExtents(Connection(), client_);
          const auto area = ClientArea();
          return e.top > 0 && area.width + e.left + e.right == 210 &&
                 area.height + e.top + e.bottom == 99;
        },
        5s);
  if (!testsupport::WaitUntil([&] { return ReadPainted() && ShowsText(painted_); }, 15s))
    throw std::runtime_error("the program never painted its labels");
  WaitForStillClientArea();
}

// A window manager may animate a window onto the screen, fading or scaling
// it: the client area counts as shown once the screen holds what the window
// itself does.
void AppSession::WaitForStillClientArea() {
  const auto area = ClientArea();
  WaitForStill({0, 0, area.width, area.height});
}

// `part` in client-area coordinates; the screen must show it as the window
// painted it.
void AppSession::WaitForStill(const testsupport::ScreenRect& part) {
  std::string difference;
  const bool settled = testsupport::WaitUntil(
      [&] {
        const auto area = ClientArea();
        const int width = std::min(part.width, area.width - part.x);
        const int height = std::min(part.height, area.height - part.y);
        if (!ReadPainted()) {
          difference = "the window is not viewable";
          return false;
        }
        const auto shown = session_.Capture(area.x + part.x, area.y + part.y, width, height);
        bool same = true;
        for (int y = 0; y < height && same; ++y) {
          for (int x = 0; x < width && same; ++x) {
            const auto painted = painted_.At(part.x + x, part.y + y);
            const auto on_screen = shown.At(area.x + part.x + x, area.y + part.y + y);
            same = painted == on_screen;
            if (!same) {
              difference = "at (" + std::to_string(part.x + x) + "," + std::to_string(part.y + y) +
                           ") of the client area the window holds " + std::to_string(painted) +
                           ", the screen shows " + std::to_string(on_screen);
            }
          }
        }
        return same;
      },
      10s, 20ms);
  if (!settled)
    throw std::runtime_error("the screen never showed the window as it painted itself: " +
                             difference);
}

// What the window holds, in client-area coordinates; false while it cannot
// be read (unmapped).
bool AppSession::ReadPainted() {
  const auto area = ClientArea();
  XImage* own = OwnPixels(Connection(), client_, area.width, area.height);
  if (own == nullptr)
    return false;
  painted_ = {0, 0, area.width, area.height, {}};
  painted_.pixels.reserve(static_cast<std::size_t>(area.width * area.height));
  for (int y = 0; y < area.height; ++y) {
    for (int x = 0; x < area.width; ++x)
      painted_.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(own, x, y)) & 0xFFFFFFu);
  }
  XDestroyImage(own);
  return true;
}

AppSession::~AppSession() = default;

testsupport::ScreenRect AppSession::ClientArea() {
  return testsupport::ClientAreaOnScreen(Connection(), client_);
}

Point AppSession::ClientOrigin() {
  const auto area = ClientArea();
  return {area.x, area.y};
}

Point AppSession::Outer() {
  const auto area = ClientArea();
  const Extents e = FrameExtents(Connection(), client_);
  return {area.x - static_cast<int>(e.left), area.y - static_cast<int>(e.top)};
}

void AppSession::HoverLabel(Point label) {
  const auto area = ClientArea();
  session_.MovePointer(area.x + label.x + kLabelWidth / 2, area.y + label.y + kLabelHeight / 2);
}

void AppSession::HoverNothing() {
  const auto area = ClientArea();
  session_.MovePointer(area.x + 90, area.y + area.height - 8);
}

void AppSession::MoveWindow(int outer_x, int outer_y) {
  const Point before = Outer();
  if (!session_.MoveWindowsOfClass("Hoverpulse", outer_x, outer_y)) {
    testsupport::RequestFrameMove(Connection(), client_, outer_x, outer_y);
    return;
  }
  // The desktop places its own frame there, one X knows nothing of: once
  // the window has moved, a second move makes up the difference.
  testsupport::WaitUntil(
      [&] {
        const Point now = Outer();
        return now.x != before.x || now.y != before.y;
      },
      2s);
  const Point now = Outer();
  if (now.x != outer_x || now.y != outer_y)
    session_.MoveWindowsOfClass("Hoverpulse", 2 * outer_x - now.x, 2 * outer_y - now.y);
}

void AppSession::ResizeWindow(int outer_width, int outer_height) {
  const Extents e = FrameExtents(Connection(), client_);
  testsupport::RequestClientResize(Connection(), client_,
                                   outer_width - static_cast<int>(e.left + e.right),
                                   outer_height - static_cast<int>(e.top + e.bottom));
}

void AppSession::Minimise() {
  XIconifyWindow(Connection(), client_, DefaultScreen(Connection()));
  XSync(Connection(), False);
}

void AppSession::Close() {
  testsupport::SendDeleteWindow(Connection(), client_);
}

AppSession::LabelWatch AppSession::WatchLabels() {
  HoverNothing();
  LabelWatch watch{Observe(kLabel1), Observe(kLabel2)};
  // A capture between the compositing manager's frames, or during a fade,
  // would make a wrong picture of the pulse-free screen. Only the watched
  // areas: a compositing manager may draw the pointer into what it shows.
  for (const Point label : {kLabel1, kLabel2}) {
    const OutlinePixels largest = ExpectedOutline({0, 0}, label, 5);
    WaitForStill({largest.left - kWatchMargin, largest.top - kWatchMargin,
                  largest.right - largest.left + 1 + 2 * kWatchMargin,
                  largest.bottom - largest.top + 1 + 2 * kWatchMargin});
  }
  watch.label1->TakeReference();
  watch.label2->TakeReference();
  return watch;
}

std::unique_ptr<PulseObserver> AppSession::Observe(Point label) {
  return std::make_unique<PulseObserver>(
      session_, [this] { return ClientOrigin(); }, Watch{label});
}

}  // namespace e2e
