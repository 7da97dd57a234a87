#pragma once

// The error box as a toplevel of its own beside the form's: the same layout
// and pixels as on X, the OK button painted on the box's surface, and input
// kept to the box while its modal loop runs.

#include <wayland-client.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/subscription.h"
#include "platform/ui/error_box_layout.h"
#include "platform/ui/font.h"
#include "platform/ui/push_button.h"
#include "platform/ui/wayland/surface_presenter.h"
#include "platform/wayland/toplevel.h"
#include "platform/wayland/unique_proxy.h"
#include "platform/wayland/wayland_seat.h"

namespace platform {

class WaylandErrorBoxWindow : private SurfaceInputHandler, private ToplevelListener {
 public:
  // Throws std::runtime_error when `font` cannot be opened. `owner` is the
  // id of the form window the box is for, or 0.
  WaylandErrorBoxWindow(const TFont& font, const std::string& caption, const std::string& message,
                        unsigned long owner);
  ~WaylandErrorBoxWindow();
  WaylandErrorBoxWindow(const WaylandErrorBoxWindow&) = delete;
  WaylandErrorBoxWindow& operator=(const WaylandErrorBoxWindow&) = delete;

  // Shows the box and returns once it is dismissed.
  void RunModal();

  // For tests: what the innermost box showing hears of the seat, or nullptr
  // while none shows.
  static SurfaceInputHandler* ShownInput();

 private:
  void Map(const std::string& caption, unsigned long owner);
  ContentSize Configure(std::optional<ContentSize> asked) override;
  void Configured() override;
  void CloseRequested() override { dismissed_ = true; }
  void Paint();
  void PaintBox(TCanvas& canvas) const;

  void PointerEntered(TPoint pixel) override;
  void PointerLeft() override;
  void PointerMoved(TPoint pixel) override;
  void ButtonChanged(std::uint32_t button, bool pressed) override;
  void KeyPressed(xkb_keysym_t symbol) override;

  TFont font_;
  UniqueProxy<wl_surface> surface_;
  SurfacePresenter presenter_;
  ErrorBoxLayout layout_;
  std::vector<ColorRun> icon_;
  PushButton button_;
  std::unique_ptr<Toplevel> toplevel_;
  Subscription input_;
  bool configured_ = false;
  bool dismissed_ = false;
};

}  // namespace platform
