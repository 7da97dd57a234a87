#pragma once

#include "tests/support/invisible_cursor_theme.h"
#include "tests/support/wayland_desktop.h"

namespace testsupport {

// The program's environment as a native client of `desktop`. A sanitizer
// build reports the suppressions it used at exit, and the program's standard
// error should hold only what the program itself says; the pointer over the
// program's windows shows the invisible theme's arrow, so it is in no
// picture of the screen.
WaylandDesktop::ClientEnvironment NativeProgramEnvironment(const WaylandDesktop& desktop,
                                                           const InvisibleCursorTheme& cursors);

}  // namespace testsupport
