#pragma once

namespace platform {

// Opens the window system the program runs on (window_system_choice.h) and
// makes it the active one; when none can be opened the program ends with
// the reason on stderr and exit status 1.
void OpenWindowSystem();

// Closes the Wayland connection, once every window and drawing object is
// gone.
void CloseWindowSystem();

}  // namespace platform
