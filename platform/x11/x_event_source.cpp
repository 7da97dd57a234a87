/*
 * Feeds X events to the event loop and on to the handlers of their windows. The constructor makes
 * the object both a source of the loop and the current source, which the free functions use; the
 * destructor undoes both. Ordinary events pass the filter first, then go to their window's
 * handler, or are dropped if it has none.
 */
#include "platform/x11/x_event_source.h"

#include "platform/core/event_loop.h"

namespace platform {
namespace {

XEventSource* g_current = nullptr;

}  // namespace

XEventSource* XEventSource::Current() {
  return g_current;
}

XEventSource::XEventSource(Display* display) : display_(display) {
  g_current = this;
  EventLoop::Instance().AddSource(*this);
}

XEventSource::~XEventSource() {
  EventLoop::Instance().RemoveSource(*this);
  if (g_current == this)
    g_current = nullptr;
}

int XEventSource::FileDescriptor() const {
  return ConnectionNumber(display_);
}

bool XEventSource::Pending() {
  // Earlier calls may have left events in Xlib's queue, where polling the descriptor cannot show
  // them.
  return QLength(display_) > 0 || XPending(display_) > 0;
}

void XEventSource::DispatchOne() {
  XEvent event;
  XNextEvent(display_, &event);
  if (event.type == MappingNotify) {
    XRefreshKeyboardMapping(&event.xmapping);
    return;
  }
  // This kind of event has no window field to find a handler by.
  if (event.type == GenericEvent)
    return;
  if (filter_) {
    // The copy stays valid if the filter calls SetFilter while it runs.
    const Filter filter = filter_;
    if (filter(event))
      return;
  }
  const auto it = handlers_.find(event.xany.window);
  if (it == handlers_.end())
    return;
  // Sharing ownership keeps the handler alive if it removes or replaces itself while running.
  const std::shared_ptr<Handler> handler = it->second;
  (*handler)(event);
}

void XEventSource::SetWindowHandler(::Window window, Handler handler) {
  handlers_[window] = std::make_shared<Handler>(std::move(handler));
}

void XEventSource::RemoveWindowHandler(::Window window) {
  handlers_.erase(window);
}

XEventSource::Filter XEventSource::SetFilter(Filter filter) {
  Filter previous = std::move(filter_);
  filter_ = std::move(filter);
  return previous;
}

void SetWindowHandler(::Window window, XEventSource::Handler handler) {
  if (XEventSource* source = XEventSource::Current())
    source->SetWindowHandler(window, std::move(handler));
}

void RemoveWindowHandler(::Window window) {
  if (XEventSource* source = XEventSource::Current())
    source->RemoveWindowHandler(window);
}

Subscription HandleWindowEvents(::Window window, XEventSource::Handler handler) {
  SetWindowHandler(window, std::move(handler));
  return Subscription([window] { RemoveWindowHandler(window); });
}

XEventSource::Filter SetEventFilter(XEventSource::Filter filter) {
  XEventSource* source = XEventSource::Current();
  return source != nullptr ? source->SetFilter(std::move(filter)) : nullptr;
}

}  // namespace platform
