#pragma once

// Where the program's windows come from when it runs on a window system
// other than X11, which is linked in: set as that system is chosen.

#include <memory>
#include <string>

#include "platform/ui/form_window.h"

namespace platform {

struct WindowFactory {
  std::unique_ptr<FormWindow> (*create_form_window)(FormWindowClient& client, const TRect& outer);
  void (*show_error_box)(const std::string& caption, const std::string& message,
                         unsigned long owner);
};

// nullptr makes X11's windows the program's again.
void UseWindowFactory(const WindowFactory* factory);
const WindowFactory* ActiveWindowFactory();

}  // namespace platform
