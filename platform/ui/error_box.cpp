/*
 * Passes an error message to the active window factory's box, or to the X11 box when no factory is
 * active; the overload without an owner passes 0.
 */
#include "platform/ui/error_box.h"

#include "platform/ui/window_factory.h"
#include "platform/ui/x11/error_box_window.h"

namespace platform {

void ShowErrorBox(const std::string& caption, const std::string& message) {
  ShowErrorBox(caption, message, 0);
}

void ShowErrorBox(const std::string& caption, const std::string& message, unsigned long owner) {
  if (const WindowFactory* factory = ActiveWindowFactory())
    factory->show_error_box(caption, message, owner);
  else
    ShowXErrorBox(caption, message, owner);
}

}  // namespace platform
