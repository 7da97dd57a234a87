#pragma once

// The real program running natively on a headless Wayland desktop started
// without Xwayland: found where the compositor shows it, pointed at and
// pictured through the desktop, and asked by the compositor to close.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/pulse_observer.h"
#include "tests/support/child_process.h"
#include "tests/support/invisible_cursor_theme.h"
#include "tests/support/wayland_desktop.h"

namespace e2e {

inline constexpr int kNativeScreenWidth = 800;
inline constexpr int kNativeScreenHeight = 600;
inline constexpr int kFormClientWidth = 202;
inline constexpr int kFormClientHeight = 72;

// The title and app_id of the program's toplevel, as the compositor has them.
struct Toplevel {
  std::string title;
  std::string app_id;
};

class NativeSession {
 public:
  // `desktop_commands` run on the desktop before the program starts. An
  // `output_scale` other than 1 scales every output of sway's, whose screen
  // then has that many times the pixels, so that it stays the same size in
  // logical ones.
  explicit NativeSession(testsupport::Wayland desktop,
                         const std::vector<std::string>& desktop_commands = {},
                         double output_scale = 1);
  ~NativeSession();
  NativeSession(const NativeSession&) = delete;
  NativeSession& operator=(const NativeSession&) = delete;

  testsupport::WaylandDesktop& Desktop() { return *desktop_; }
  testsupport::ChildProcess& Program() { return *program_; }

  // Where the client area lies on the screen, in the compositor's logical
  // coordinates.
  testsupport::WindowArea ClientArea() const { return area_; }
  Point ClientOrigin() const { return {area_.x, area_.y}; }

  // The pointer on the middle of a label, on an empty part of the window,
  // or off the window altogether.
  void HoverLabel(Point label);
  void HoverNothing();
  void HoverOffTheWindow();

  std::unique_ptr<PulseObserver> Observe(Point label);
  struct LabelWatch {
    std::unique_ptr<PulseObserver> label1, label2;
  };
  // Both labels watched, from pictures taken with the pointer away from them.
  LabelWatch WatchLabels();

  // nullopt where the desktop cannot tell.
  std::optional<Toplevel> DescribeToplevel();
  // Asks the compositor to close the window, as its close button would;
  // false where the desktop has no way to.
  bool AskToClose();

 private:
  void WaitForWindow();
  void WaitForStillClientArea();

  testsupport::Wayland kind_;
  testsupport::InvisibleCursorTheme cursor_theme_;
  std::unique_ptr<testsupport::WaylandDesktop> desktop_;
  std::unique_ptr<testsupport::ChildProcess> program_;
  testsupport::WindowArea area_;
};

// Where a 202x72 area of the form's colour with both labels' ink lies in
// `screen`, if anywhere.
std::optional<testsupport::WindowArea> FindFormIn(const testsupport::Image& screen);

}  // namespace e2e
