#pragma once

// The program as a native Wayland client of a headless sway started without
// Xwayland: its form found in sway's pictures, the pointer moved and its
// windows moved and closed by sway's own commands, its error box read from
// sway's tree of windows.

#include <memory>
#include <optional>
#include <string>

#include "tests/faults/native_form.h"
#include "tests/faults/program_desktop.h"
#include "tests/support/invisible_cursor_theme.h"
#include "tests/support/wayland_desktop.h"

namespace faults {

struct NativeStart {
  int screen_width = 1280;
  int screen_height = 1024;
  // Added to the program's environment.
  testsupport::WaylandDesktop::Environment environment = {};
  testsupport::ErrorStream errors = testsupport::ErrorStream::kFile;
};

class SwayProgramDesktop : public ProgramDesktop {
 public:
  explicit SwayProgramDesktop(const NativeStart& start);
  ~SwayProgramDesktop() override;

  testsupport::WaylandDesktop& Desktop() { return *desktop_; }
  testsupport::ChildProcess& Program() override { return *program_; }
  e2e::Point ClientOrigin() override { return {client_.x, client_.y}; }
  void HoverLabel(e2e::Point label) override;
  void HoverNothing() override;
  LabelWatch WatchLabels() override;
  bool HandledWhatCameBefore(std::chrono::milliseconds cap) override;
  testing::AssertionResult FindErrorBox(const std::string& message,
                                        std::chrono::milliseconds cap) override;
  bool MoveErrorBoxAside(const e2e::PulseObserver& watched, std::chrono::milliseconds cap) override;
  std::size_t ErrorBoxCount() override;
  testing::AssertionResult DismissErrorBoxes(std::chrono::milliseconds cap) override;
  void Close() override;

  std::unique_ptr<e2e::PulseObserver> Observe(e2e::Point label);
  // Ends sway abruptly, as a crash would.
  void KillCompositor();

 private:
  void WaitForForm();

  NativeStart start_;
  std::string mark_;
  testsupport::InvisibleCursorTheme cursors_;
  std::unique_ptr<testsupport::WaylandDesktop> desktop_;
  std::unique_ptr<testsupport::ChildProcess> program_;
  testsupport::WindowArea client_;
};

}  // namespace faults
