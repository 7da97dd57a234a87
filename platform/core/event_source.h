#pragma once

namespace platform {

// Something outside the program that the event loop waits on and dispatches
// from: a connection to a window system, say. Sources come before timers.
class EventSource {
 public:
  EventSource() = default;
  EventSource(const EventSource&) = delete;
  EventSource& operator=(const EventSource&) = delete;
  virtual ~EventSource() = default;

  // What poll() watches for input.
  virtual int FileDescriptor() const = 0;
  // Whether an event waits to be dispatched, reading what the descriptor
  // holds; never blocks.
  virtual bool Pending() = 0;
  // Dispatches one waiting event.
  virtual void DispatchOne() = 0;
};

}  // namespace platform
