#pragma once

// The program as an X client of the path's X server, through the end-to-end
// session: the error box found by its name and properties, dismissed with
// Enter once it has the focus.

// gtest goes before the X headers, whose macros clash with its names.
#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <optional>

#include "tests/app/app_session.h"
#include "tests/faults/program_desktop.h"

namespace faults {

class XProgramDesktop : public ProgramDesktop {
 public:
  explicit XProgramDesktop(const testsupport::XSessionOptions& options) : app_(options) {}

  testsupport::ChildProcess& Program() override { return app_.Program(); }
  e2e::Point ClientOrigin() override { return app_.ClientOrigin(); }
  void HoverLabel(e2e::Point label) override { app_.HoverLabel(label); }
  void HoverNothing() override { app_.HoverNothing(); }
  LabelWatch WatchLabels() override;
  bool HandledWhatCameBefore(std::chrono::milliseconds cap) override;
  testing::AssertionResult FindErrorBox(const std::string& message,
                                        std::chrono::milliseconds cap) override;
  bool MoveErrorBoxAside(const e2e::PulseObserver& watched, std::chrono::milliseconds cap) override;
  std::size_t ErrorBoxCount() override;
  testing::AssertionResult DismissErrorBoxes(std::chrono::milliseconds cap) override;
  void Close() override { app_.Close(); }

 private:
  e2e::AppSession app_;
  std::optional<::Window> box_;
};

}  // namespace faults
