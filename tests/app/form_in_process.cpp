#include "tests/app/form_in_process.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdint>
#include <stdexcept>

#include "app/graphics_library.h"
#include "platform/application.h"
#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"
#include "tests/app/loop_until.h"
#include "tests/support/window_pixmap.h"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// The pulse never reads its timers' interval; one this long keeps them from
// ticking during a test, whatever enables them.
constexpr unsigned kNeverMilliseconds = 24u * 60 * 60 * 1000;

void EndTheProgram() {
  platform::Application->DestroyForms();
  app_drawing::StopGraphics();
  platform::CloseXDisplay();
}

std::string Hex(std::uint32_t value) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%06x", value);
  return text;
}

}  // namespace

FormInProcess::FormInProcess(const testsupport::XSessionOptions& options) : session_(options) {
  session_.ExportDisplay();
  app_drawing::StartGraphics();
  try {
    platform::Application->Initialize();
    platform::Application->CreateForm(Form1);
    Form1->Timer1->SetInterval(kNeverMilliseconds);
    Form1->Timer2->SetInterval(kNeverMilliseconds);
    Form1->Show();
    if (!RunUntil([] { return Form1->PaintCount() > 0; }))
      throw std::runtime_error("the form never painted");
    if (!Settle())
      throw std::runtime_error("the screen never showed the window at the place it knows");
  } catch (...) {
    EndTheProgram();
    throw;
  }
}

FormInProcess::~FormInProcess() {
  EndTheProgram();
}

::Window FormInProcess::Window() const {
  return Form1->WindowId();
}

bool FormInProcess::RunUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  return RunLoopUntil(done, timeout);
}

void FormInProcess::HandlePending() {
  platform::EventLoop& loop = platform::EventLoop::Instance();
  for (;;) {
    XSync(platform::XDisplay(), False);
    if (!loop.DispatchOne())
      return;
    loop.ProcessPending();
  }
}

testsupport::ScreenRect FormInProcess::ClientArea() {
  return testsupport::ClientAreaOnScreen(session_.Connection(), Window());
}

Point FormInProcess::ClientOrigin() {
  const auto area = ClientArea();
  return {area.x, area.y};
}

bool FormInProcess::KnowsItsPlace() {
  const auto area = ClientArea();
  return Form1->ClientOrigin() == platform::TPoint{area.x, area.y} &&
         Form1->ClientWidth() == area.width && Form1->ClientHeight() == area.height;
}

bool FormInProcess::ShowsAsPainted(const testsupport::ScreenRect& part, std::string* difference) {
  Display* display = session_.Connection();
  const auto area = ClientArea();
  XImage* own = nullptr;
  {
    const testsupport::IgnoredXErrors ignored(display);
    own = XGetImage(display, Window(), part.x, part.y, static_cast<unsigned>(part.width),
                    static_cast<unsigned>(part.height), AllPlanes, ZPixmap);
  }
  if (own == nullptr) {
    if (difference != nullptr)
      *difference = "the window is not viewable";
    return false;
  }
  const auto shown = session_.Capture(area.x + part.x, area.y + part.y, part.width, part.height);
  bool same = true;
  for (int y = 0; y < part.height && same; ++y) {
    for (int x = 0; x < part.width && same; ++x) {
      const auto painted = static_cast<std::uint32_t>(XGetPixel(own, x, y)) & 0xFFFFFFu;
      const auto on_screen = shown.At(area.x + part.x + x, area.y + part.y + y);
      same = painted == on_screen;
      if (!same && difference != nullptr) {
        *difference = "at (" + std::to_string(part.x + x) + "," + std::to_string(part.y + y) +
                      ") of the client area the window holds " + Hex(painted) +
                      ", the screen shows " + Hex(on_screen);
      }
    }
  }
  XDestroyImage(own);
  return same;
}

// Openbox places the window where the program asks, but may first show it
// elsewhere: there the window counts as placed only once its frame is where
// the form resource puts it.
bool FormInProcess::AtItsPlace() {
  const auto& options = session_.Options();
  if (!options.window_manager || !options.window_manager_command.empty() ||
      options.wayland != testsupport::Wayland::kNone || moved_)
    return true;
  const auto area = ClientArea();
  const auto extents =
      testsupport::ReadCardinalProperty(session_.Connection(), Window(), "_NET_FRAME_EXTENTS");
  return extents.size() == 4 && area.x - extents[0] == kDesignedLeft &&
         area.y - extents[2] == kDesignedTop;
}

// The window's frame, or the window itself where nobody frames it: the
// child of the root a compositing manager redirects.
::Window FormInProcess::TopLevel() const {
  Display* display = session_.Connection();
  ::Window window = Window();
  for (;;) {
    ::Window root = 0, parent = 0;
    ::Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, window, &root, &parent, &children, &count) == 0)
      return window;
    if (children != nullptr)
      XFree(children);
    if (parent == root || parent == 0)
      return window;
    window = parent;
  }
}

// A compositing manager that redirects the window once it runs has the
// server unmap and map it again inside, which exposes it: a tick that came
// before that exposure was handled would see its outline wiped by the repaint
// the exposure asks for.
bool FormInProcess::Redirected() {
  if (!session_.Options().compositor)
    return true;
  return testsupport::WindowPixmap(session_.Connection(), TopLevel()).Named();
}

// What the program has sent must reach the server before the window's own
// pixels say what it painted.
bool FormInProcess::Settle() {
  if (!RunUntil([&] { return Redirected(); }))
    return false;
  HandlePending();
  return RunUntil([&] {
    XSync(platform::XDisplay(), False);
    if (!KnowsItsPlace() || !AtItsPlace())
      return false;
    const auto area = ClientArea();
    return ShowsAsPainted({0, 0, area.width, area.height});
  });
}

std::unique_ptr<PulseObserver> FormInProcess::Observe(Point label) {
  return std::make_unique<PulseObserver>(
      session_, [this] { return ClientOrigin(); }, Watch{label});
}

}  // namespace e2e
