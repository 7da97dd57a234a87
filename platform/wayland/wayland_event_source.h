#pragma once

#include "platform/core/event_source.h"

namespace platform {

class WaylandConnection;

// The compositor's connection as a source of the event loop: reads what the
// socket holds into the display's queue and dispatches it there, and sends
// the program's requests before the loop sleeps.
class WaylandEventSource : public EventSource {
 public:
  explicit WaylandEventSource(WaylandConnection& connection);
  ~WaylandEventSource() override;

  int FileDescriptor() const override;
  bool Pending() override;
  void DispatchOne() override;

 private:
  bool ReadSocket();

  WaylandConnection& connection_;
};

}  // namespace platform
