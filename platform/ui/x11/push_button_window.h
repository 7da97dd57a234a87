#pragma once

// A push button over part of its parent window: an input-only child window
// takes the pointer's presses, and the parent paints the button with the rest
// of its picture.

#include <X11/Xlib.h>

#include <functional>
#include <string>

#include "platform/core/geometry.h"
#include "platform/core/subscription.h"
#include "platform/ui/canvas.h"
#include "platform/ui/font.h"
#include "platform/x11/unique_x_resource.h"

namespace platform {

class PushButtonWindow {
 public:
  // The child window is named `label`. `changed` asks the parent to paint
  // again; `clicked` follows a left press released over the button.
  PushButtonWindow(Display* display, ::Window parent, const TRect& area, std::string label,
                   std::function<void()> changed, std::function<void()> clicked);
  PushButtonWindow(const PushButtonWindow&) = delete;
  PushButtonWindow& operator=(const PushButtonWindow&) = delete;

  ::Window Id() const { return window_.Get(); }
  // Drawn pressed in while held down with the pointer over it.
  bool Sunken() const { return down_ && pointer_inside_; }
  void Paint(TCanvas& canvas, const TFont& font, TPoint label_corner) const;
  // For a parent destroyed by someone else, which took the button with it.
  void Forget() { window_.Release(); }

 private:
  void HandleEvent(XEvent& event);
  void OnRelease(const XButtonEvent& event);
  void SetDown(bool down);

  TRect area_;
  std::string label_;
  std::function<void()> changed_;
  std::function<void()> clicked_;
  UniqueWindow window_;
  Subscription events_;
  bool down_ = false;
  bool pointer_inside_ = false;
};

}  // namespace platform
