/*
 * Checks how events in Xlib's queue reach the handlers set for their windows when the event loop
 * runs. Post sends a client message through the server and returns once it is queued, so a test
 * can line up several events first. It then dispatches them and compares what the handlers
 * recorded, in order.
 */
#include <gtest/gtest.h>

#include "platform/x11/x_event_source.h"

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/platform/x11/x_loop_fixture.h"

namespace coretest {
namespace {

// Windows of the program's own connection, and client messages posted to
// them through the server, so that they come back as real events.
class XEventSourceTest : public XLoopTest {
 protected:
  XEventSourceTest() : display_(platform::XDisplay()) {}
  ~XEventSourceTest() override {
    // Runs before the base destructor closes the connection, so the windows can still be destroyed
    // through it.
    for (::Window window : windows_) {
      platform::RemoveWindowHandler(window);
      XDestroyWindow(display_, window);
    }
  }

  ::Window NewWindow() {
    windows_.push_back(XCreateSimpleWindow(display_, platform::XRoot(), 0, 0, 10, 10, 0, 0, 0));
    return windows_.back();
  }

  // Queued in the program's Xlib queue by the time this returns.
  void Post(::Window window, long value) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window;
    event.xclient.message_type = platform::XAtom("_HOVERPULSE_TEST");
    event.xclient.format = 32;
    event.xclient.data.l[0] = value;
    // With an empty event mask the server sends the event to the client that created the window.
    // That is this connection, so no XSelectInput is needed.
    XSendEvent(display_, window, False, NoEventMask, &event);
    // Waits for the server's answer, which comes after the event, so the event has been read by
    // then. False keeps the queue; True would throw the event away.
    XSync(display_, False);
  }

  // Records the value of every message for `window`; `react` runs after.
  void Record(
      ::Window window, std::vector<long>* seen, std::function<void(long)> react = [](long) {}) {
    // The handler keeps the bare pointer `seen`, so the vector has to outlive the last event
    // dispatched to this window.
    platform::SetWindowHandler(window, [seen, react](XEvent& event) {
      if (event.type != ClientMessage)
        return;
      seen->push_back(event.xclient.data.l[0]);
      react(event.xclient.data.l[0]);
    });
  }

  Display* display_;
  std::vector<::Window> windows_;
};

TEST_F(XEventSourceTest, ProcessPendingDispatchesTheQueueAndWhatArrivesMeanwhile) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  Record(window, &seen, [&](long value) {
    // Message 4 is posted while 3 is still queued, so it comes last. ProcessPending has to handle
    // it in the same call.
    if (value == 2)
      Post(window, 4);
  });
  for (long value : {1, 2, 3})
    Post(window, value);
  Loop().ProcessPending();
  EXPECT_EQ(seen, (std::vector<long>{1, 2, 3, 4}));
  EXPECT_FALSE(Loop().DispatchOne());
}

TEST_F(XEventSourceTest, WaitForMessageReturnsAtOnceForEventsXlibHasQueued) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  Record(window, &seen);
  Post(window, 7);
  // The event has already left the socket for Xlib's queue, so a poll() on the socket alone would
  // not notice it.
  ASSERT_GT(QLength(display_), 0);
  // A wrong sleep in poll() would end with this timer, counted as a wake-up.
  const auto rescue = Loop().StartTimer(2s, [] {});
  const auto wake_ups = Loop().WakeUps();
  Loop().WaitForMessage();
  EXPECT_EQ(Loop().WakeUps(), wake_ups);
  Loop().StopTimer(rescue);
  // Waiting must not dispatch: the event is still there for this call.
  EXPECT_TRUE(Loop().DispatchOne());
  EXPECT_EQ(seen, (std::vector<long>{7}));
}

TEST_F(XEventSourceTest, EventsGoBeforeExpiredTimers) {
  const ::Window window = NewWindow();
  std::vector<std::string> order;
  platform::SetWindowHandler(window, [&](XEvent& event) {
    if (event.type == ClientMessage)
      order.push_back("event");
  });
  const auto timer = Loop().StartTimer(10ms, [&] { order.push_back("timer"); });
  // The timer is due before the event is even posted, so the order below comes from priority and
  // not from arrival.
  ASSERT_TRUE(WaitUntilExpired({timer}));
  Post(window, 1);
  EXPECT_TRUE(Loop().DispatchOne());
  EXPECT_TRUE(Loop().DispatchOne());
  Loop().StopTimer(timer);
  EXPECT_EQ(order, (std::vector<std::string>{"event", "timer"}));
}

TEST_F(XEventSourceTest, HandlersMayReplaceAndRemoveThemselves) {
  const ::Window first = NewWindow();
  const ::Window second = NewWindow();
  std::vector<std::string> trace;
  const std::string name = "first";  // captured by copy: must outlive removal
  platform::SetWindowHandler(first, [&, name](XEvent& event) {
    if (event.type != ClientMessage)
      return;
    platform::RemoveWindowHandler(first);
    platform::SetWindowHandler(second, [&](XEvent&) { trace.push_back("second"); });
    // This reads the running handler's own capture after the handler was removed, so removal must
    // not destroy it until the call ends.
    trace.push_back(name);
  });
  // The first message removes the handler of `first`, so the second finds none and leaves no
  // trace. The third reaches the handler that was set meanwhile.
  Post(first, 1);
  Post(first, 2);
  Post(second, 3);
  Loop().ProcessPending();
  EXPECT_EQ(trace, (std::vector<std::string>{"first", "second"}));
}

TEST_F(XEventSourceTest, AFilterCanDropEventsBeforeTheirHandler) {
  const ::Window window = NewWindow();
  std::vector<long> seen;
  Record(window, &seen);
  // Returning true drops the event, so 2 never reaches the handler and 1 and 3 do.
  platform::SetEventFilter([](const XEvent& event) {
    return event.type == ClientMessage && event.xclient.data.l[0] == 2;
  });
  for (long value : {1, 2, 3})
    Post(window, value);
  Loop().ProcessPending();
  platform::SetEventFilter(nullptr);
  EXPECT_EQ(seen, (std::vector<long>{1, 3}));
}

}  // namespace
}  // namespace coretest
