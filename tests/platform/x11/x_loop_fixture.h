#pragma once

#include "platform/x11/x_connection.h"
#include "platform/x11/x_event_source.h"
#include "tests/platform/core/loop_fixture.h"
#include "tests/support/x_session.h"

namespace coretest {

// The event loop with the program's connection (platform::XDisplay()) to a
// private X server as its source, closed again before the server stops.
class XLoopTest : public LoopTest {
 protected:
  explicit XLoopTest(bool window_manager = false)
      : session_({.dpi = 96, .window_manager = window_manager}) {
    session_.ExportDisplay();
  }
  ~XLoopTest() override {
    platform::SetEventFilter(nullptr);
    platform::CloseXDisplay();
  }

  testsupport::XSession session_;
};

}  // namespace coretest
