// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xproto.h>
#include <X11/extensions/record.h>
#include <poll.h>

#include <atomic>
#include <cstdint>
#include <optional>
#include <ostream>
#include <thread>

namespace uitest {
namespace {

// Counts, through the RECORD extension, the requests of every client that
// read one property: the program's reads of a value show it has seen it.
class PropertyReads {
 public:
  PropertyReads(const std::string& display_name, Atom property)
      : control_(XOpenDisplay(display_name.c_str())),
        data_(XOpenDisplay(display_name.c_str())),
        property_(property) {
    XRecordRange* range = XRecordAllocRange();
    range->core_requests.first = X_GetProperty;
    range->core_requests.last = X_GetProperty;
    XRecordClientSpec clients = XRecordAllClients;
    context_ = XRecordCreateContext(control_, 0, &clients, 1, &range, 1);
    XFree(range);
    XSync(control_, False);
    XRecordEnableContextAsync(data_, context_, &PropertyReads::Recorded,
                              reinterpret_cast<XPointer>(this));
  }
  ~PropertyReads() {
    XRecordDisableContext(control_, context_);
    XSync(control_, False);
    XRecordProcessReplies(data_);
    XRecordFreeContext(control_, context_);
    XCloseDisplay(data_);
    XCloseDisplay(control_);
  }
  PropertyReads(const PropertyReads&) = delete;
  PropertyReads& operator=(const PropertyReads&) = delete;

  // The reads recorded so far.
  int Count() {
    XRecordProcessReplies(data_);
    return count_;
  }

 private:
  static void Recorded(XPointer closure, XRecordInterceptData* data) {
    auto* self = reinterpret_cast<PropertyReads*>(closure);
    if (data->category == XRecordFromClient && data->data != nullptr) {
      const auto* request = reinterpret_cast<const xGetPropertyReq*>(data->data);
      if (request->reqType == X_GetProperty && request->property == self->property_)
        ++self->count_;
    }
    XRecordFreeData(data);
  }

  Display* control_;
  Display* data_;
  Atom property_;
  XRecordContext context_ = 0;
  int count_ = 0;
};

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
      : display_(XOpenDisplay(display_name.c_str())),
        reads_(display_name, XInternAtom(display_, "_NET_FRAME_EXTENTS", False)),
        answers_(std::move(answers)) {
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
      WriteNextAnswerOnceRead();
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
      StartAnswering(event.xclient.window);
    }
    XFlush(display_);
  }

  // A request while the answers are still being written is not answered
  // again.
  void StartAnswering(::Window window) {
    if (next_answer_ < answers_.size())
      return;
    answering_ = window;
    next_answer_ = 0;
    read_mark_.reset();
  }

  // Each value is read before the next replaces it; a program that has
  // given up waiting reads none, and then none comes.
  void WriteNextAnswerOnceRead() {
    if (next_answer_ >= answers_.size() || (read_mark_ && reads_.Count() <= *read_mark_))
      return;
    read_mark_ = reads_.Count();
    Write(answers_[next_answer_++]);
  }

  void Write(const Written& written) {
    const Atom property = XInternAtom(display_, "_NET_FRAME_EXTENTS", False);
    const Atom type = written.cardinal ? XA_CARDINAL : XA_ATOM;
    if (written.format == 32) {
      XChangeProperty(display_, answering_, property, type, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(written.values.data()),
                      static_cast<int>(written.values.size()));
    } else {
      std::vector<short> shorts(written.values.begin(), written.values.end());
      XChangeProperty(display_, answering_, property, type, 16, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(shorts.data()),
                      static_cast<int>(shorts.size()));
    }
    XFlush(display_);
  }

  Display* display_;
  PropertyReads reads_;
  std::vector<Written> answers_;
  ::Window answering_ = None;
  std::size_t next_answer_ = SIZE_MAX;
  std::optional<int> read_mark_;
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
                                       {{true, 16, {30, 30, 60, 30}},
                                        {true, 32, {30, 30, 60}},
                                        {true, 32, {30, 30, 60, 30, 9}},
                                        {false, 32, {30, 30, 60, 30}},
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
