#pragma once

// The message box that reports an error.

#include <string>

namespace platform {

// The box's window carries the message, as UTF8_STRING, in this property;
// its WM_NAME is the caption and its WM_CLASS ("hoverpulse", "Hoverpulse").
// The OK button is a child window named "OK".
inline constexpr char kErrorBoxMessageProperty[] = "_HOVERPULSE_MESSAGE";

// Shows `message` beside an error icon, above an OK button, and returns when
// the user dismisses the box (OK, Enter, Space, Escape or the window
// manager's close). Meanwhile a modal loop dispatches X events and timers,
// with no idle step, and keeps input away from the other windows. The box is
// centred on the screen, or over `owner` and transient for it.
void ShowErrorBox(const std::string& caption, const std::string& message);
// `owner` is the window id of the form the box is for (TForm::WindowId).
void ShowErrorBox(const std::string& caption, const std::string& message, unsigned long owner);

}  // namespace platform
