// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>

#include <atomic>
#include <ostream>
#include <thread>

namespace uitest {
namespace {

// One value a window manager writes into _NET_FRAME_EXTENTS.
struct Written {
  bool cardinal;  // else the type ATOM
  int format;
  std::vector<long> values;
};

// A window manager of its own making on its own connection: it answers the
// request for frame extents with `answers`, in order, and otherwise lets
// every window be mapped and configured as it asks.
class ScriptedWindowManager {
 public:
  ScriptedWindowManager(const std::string& display_name, std::vector<Written> answers)
      : display_(XOpenDisplay(display_name.c_str())), answers_(std::move(answers)) {
    const ::Window root = DefaultRootWindow(display_);
    check_ = XCreateSimpleWindow(display_, root, -10, -10, 1, 1, 0, 0, 0);
    XSelectInput(display_, root, SubstructureRedirectMask | SubstructureNotifyMask);
    XChangeProperty(display_, root, XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False),
                    XA_WINDOW, 32, PropModeReplace, reinterpret_cast<unsigned char*>(&check_), 1);
    XSync(display_, False);
    thread_ = std::thread([this] { Run(); });
  }
  ~ScriptedWindowManager() {
    stop_ = true;
    thread_.join();
    XCloseDisplay(display_);
  }
  ScriptedWindowManager(const ScriptedWindowManager&) = delete;
  ScriptedWindowManager& operator=(const ScriptedWindowManager&) = delete;

 private:
  void Run() {
    while (!stop_) {
      if (XPending(display_) == 0) {
        pollfd connection{ConnectionNumber(display_), POLLIN, 0};
        poll(&connection, 1, 5);
        continue;
      }
      XEvent event;
      XNextEvent(display_, &event);
      Handle(event);
    }
  }

  void Handle(const XEvent& event) {
    if (event.type == MapRequest) {
      XMapWindow(display_, event.xmaprequest.window);
    } else if (event.type == ConfigureRequest) {
      const XConfigureRequestEvent& request = event.xconfigurerequest;
      XWindowChanges changes{
          request.x,     request.y,     request.width, request.height, request.border_width,
          request.above, request.detail};
      XConfigureWindow(display_, request.window, static_cast<unsigned>(request.value_mask),
                       &changes);
    } else if (event.type == ClientMessage &&
               event.xclient.message_type ==
                   XInternAtom(display_, "_NET_REQUEST_FRAME_EXTENTS", False)) {
      Answer(event.xclient.window);
    }
    XFlush(display_);
  }

  void Answer(::Window window) {
    const Atom property = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    for (const Written& written : answers_) {
      const Atom type = written.cardinal ? XA_CARDINAL : XA_ATOM;
      if (written.format == 32) {
        XChangeProperty(display_, window, property, type, 32, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(written.values.data()),
                        static_cast<int>(written.values.size()));
      } else {
        std::vector<short> shorts(written.values.begin(), written.values.end());
        XChangeProperty(display_, window, property, type, 16, PropModeReplace,
                        reinterpret_cast<const unsigned char*>(shorts.data()),
                        static_cast<int>(shorts.size()));
      }
      XFlush(display_);
      // Time for the program to read each value before the next replaces it.
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
  }

  Display* display_;
  std::vector<Written> answers_;
  ::Window check_ = None;
  std::atomic<bool> stop_{false};
  std::thread thread_;
};

struct FrameExtentsCase {
  const char* name;
  std::vector<Written> answers;
  int client_width, client_height;
};

std::ostream& operator<<(std::ostream& out, const FrameExtentsCase& c) {
  return out << c.name;
}

class FrameExtentsTest : public UiTest, public ::testing::WithParamInterface<FrameExtentsCase> {
 protected:
  FrameExtentsTest() : UiTest({.window_manager = false}) {}
};

// The first Show sizes the client by the frame the window manager announces;
// what cannot be a frame is no announcement, and with none the client takes
// the whole designed size.
TEST_P(FrameExtentsTest, TheFirstShowSizesTheClientByTheAnnouncedFrame) {
  const ScriptedWindowManager manager(session_.DisplayName(), GetParam().answers);
  TTestForm* form = ShowTestForm();
  EXPECT_EQ(form->ClientWidth(), GetParam().client_width);
  EXPECT_EQ(form->ClientHeight(), GetParam().client_height);
  XWindowAttributes attributes{};
  XGetWindowAttributes(session_.Connection(), form->WindowId(), &attributes);
  EXPECT_EQ(attributes.width, GetParam().client_width);
  EXPECT_EQ(attributes.height, GetParam().client_height);
}

const Written kFrame{true, 32, {4, 4, 23, 4}};

INSTANTIATE_TEST_SUITE_P(
    Answers, FrameExtentsTest,
    ::testing::Values(FrameExtentsCase{"FourCardinals", {kFrame}, 202, 72},
                      FrameExtentsCase{"ImpossibleValuesThenARealOne",
                                       {{true, 16, {4, 4, 23, 4}},
                                        {true, 32, {4, 4, 23}},
                                        {true, 32, {4, 4, 23, 4, 9}},
                                        {false, 32, {4, 4, 23, 4}},
                                        {true, 32, {-4, 4, 23, 4}},
                                        {true, 32, {4, 4, 0xFFFFFFFFL, 4}},
                                        {true, 32, {4, 4, 100000, 4}},
                                        {true, 32, {}},
                                        kFrame},
                                       202,
                                       72},
                      FrameExtentsCase{"OnlyImpossibleValues",
                                       {{true, 32, {-1, -1, -1, -1}}, {true, 32, {1, 2}}},
                                       210,
                                       99}),
    [](const ::testing::TestParamInfo<FrameExtentsCase>& info) { return info.param.name; });

}  // namespace
}  // namespace uitest
