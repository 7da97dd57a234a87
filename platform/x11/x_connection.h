#pragma once

// The program's single connection to the X server.

#include <X11/Xlib.h>

#include "platform/x11/x_display_open.h"

namespace platform {

// Opens the connection named by DISPLAY on first use, with the error
// handlers of x_errors.h installed. When it cannot be opened the program ends
// with 'hoverpulse: cannot open display ":N"' on stderr and exit status 1, and
// so it does, saying why, on a screen without direct colours (TrueColor or
// DirectColor).
Display* XDisplay();
int XScreen();
::Window XRoot();

// The atom of that name, interned once per connection.
Atom XAtom(const char* name);

// Closes the connection (if open); a later XDisplay() opens a new one.
void CloseXDisplay();

}  // namespace platform
