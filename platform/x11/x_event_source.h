#pragma once

// The X connection as one of the event loop's sources: events go to the
// handler of the window they are for.

#include <X11/Xlib.h>

#include <functional>
#include <memory>
#include <unordered_map>

#include "platform/core/event_source.h"
#include "platform/core/subscription.h"

namespace platform {

class XEventSource : public EventSource {
 public:
  using Handler = std::function<void(XEvent& event)>;
  // Returns true to drop the event before it reaches its window's handler.
  using Filter = std::function<bool(const XEvent& event)>;

  // The source of the open connection, if there is one; never opens it.
  static XEventSource* Current();

  explicit XEventSource(Display* display);
  ~XEventSource() override;

  int FileDescriptor() const override;
  bool Pending() override;
  void DispatchOne() override;

  // Events whose window is `window` go to `handler` (one handler a window).
  void SetWindowHandler(::Window window, Handler handler);
  void RemoveWindowHandler(::Window window);
  // Sees every event before its window's handler (modal loops use it to keep
  // input away from the other windows). Returns the one it replaces.
  Filter SetFilter(Filter filter);

 private:
  Display* display_;
  std::unordered_map<::Window, std::shared_ptr<Handler>> handlers_;
  Filter filter_;
};

// Shorthands on the open connection's source; they never open one, and do
// nothing without one.
void SetWindowHandler(::Window window, XEventSource::Handler handler);
void RemoveWindowHandler(::Window window);
XEventSource::Filter SetEventFilter(XEventSource::Filter filter);
// SetWindowHandler for as long as the subscription lasts.
[[nodiscard]] Subscription HandleWindowEvents(::Window window, XEventSource::Handler handler);

}  // namespace platform
