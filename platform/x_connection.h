#pragma once

// The program's single connection to the X server. Internal to platform/:
// nothing outside this folder sees an X type.

#include <X11/Xlib.h>

namespace platform {

// Opens the connection named by DISPLAY on first use. When it cannot be
// opened the program ends with "hoverpulse: cannot open display" and the name.
Display* XDisplay();
int XScreen();
::Window XRoot();

// Closes the connection (if open); a later XDisplay() opens a new one.
void CloseXDisplay();

}  // namespace platform
