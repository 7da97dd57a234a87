#pragma once

// Which window system the program's windows and drawing go to.

namespace platform {

enum class WindowSystem { kX11, kWayland };

// X11 until the program chooses otherwise as it starts.
WindowSystem ActiveWindowSystem();
void SetActiveWindowSystem(WindowSystem system);

}  // namespace platform
