#include "tests/app/app_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>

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
testsupport::ChildProcess::Environment ProgramEnvironment(const std::string& display) {
  testsupport::ChildProcess::Environment environment{{"DISPLAY", display}};
  const char* leak_options = std::getenv("LSAN_OPTIONS");
  environment.emplace_back("LSAN_OPTIONS",
                           std::string(leak_options ? leak_options : "") + ":print_suppressions=0");
  return environment;
}

}  // namespace

std::string ProgramPath() {
  return HOVERPULSE_EXECUTABLE;
}

AppSession::AppSession(testsupport::XSessionOptions options) : session_(options) {
  program_ = std::make_unique<testsupport::ChildProcess>(
      std::vector<std::string>{ProgramPath()}, ProgramEnvironment(session_.DisplayName()));
  const auto window = testsupport::FindWindowByName(Connection(), "Form1", 15s);
  if (!window)
    throw std::runtime_error("the program's window did not appear");
  client_ = *window;
  // Settled once the window manager has framed it and the frame is sized.
  testsupport::WaitUntil(
      [&] {
        const Extents e = FrameExtents(Connection(), client_);
        const auto area = ClientArea();
        return e.top > 0 && area.width + e.left + e.right == 210 &&
               area.height + e.top + e.bottom == 99;
      },
      5s);
  std::this_thread::sleep_for(200ms);
  WaitForStillClientArea();
}

// A window manager may animate a window onto the screen, fading or scaling
// it: the client area counts as shown once the screen holds what the window
// itself does.
void AppSession::WaitForStillClientArea() {
  testsupport::WaitUntil(
      [&] {
        const auto area = ClientArea();
        XImage* own = XGetImage(Connection(), client_, 0, 0, static_cast<unsigned>(area.width),
                                static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
        if (own == nullptr)
          return false;
        const auto shown = session_.Capture(area.x, area.y, area.width, area.height);
        bool same = true;
        for (int y = 0; y < area.height && same; ++y) {
          for (int x = 0; x < area.width && same; ++x) {
            same = (static_cast<std::uint32_t>(XGetPixel(own, x, y)) & 0xFFFFFFu) ==
                   shown.At(area.x + x, area.y + y);
          }
        }
        XDestroyImage(own);
        return same;
      },
      10s, 20ms);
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
  testsupport::RequestFrameMove(Connection(), client_, outer_x, outer_y);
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
  std::this_thread::sleep_for(100ms);  // the last paint before the pointer moved
  watch.label1->TakeReference();
  watch.label2->TakeReference();
  return watch;
}

std::unique_ptr<PulseObserver> AppSession::Observe(Point label) {
  return std::make_unique<PulseObserver>(
      session_, [this] { return ClientOrigin(); }, Watch{label});
}

}  // namespace e2e
