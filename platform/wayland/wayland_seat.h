#pragma once

// The seat's pointer and keyboard, their events handed to the handler of the
// surface they are for.

#include <wayland-client.h>
#include <xkbcommon/xkbcommon.h>

#include <cstdint>
#include <map>
#include <memory>

#include "platform/core/geometry.h"
#include "platform/core/subscription.h"
#include "platform/wayland/pointer_cursor.h"
#include "platform/wayland/scroll_steps.h"
#include "platform/wayland/unique_proxy.h"

namespace platform {

enum class ScrollAxis { kVertical, kHorizontal };

// What one surface hears of the seat. Pointer positions are the pixels the
// pointer is on, in the surface's own coordinates; buttons are the kernel's
// codes (BTN_LEFT …).
class SurfaceInputHandler {
 public:
  virtual void PointerEntered(TPoint /*pixel*/) {}
  virtual void PointerLeft() {}
  virtual void PointerMoved(TPoint /*pixel*/) {}
  virtual void ButtonChanged(std::uint32_t /*button*/, bool /*pressed*/) {}
  // Whole wheel steps, positive down or right.
  virtual void PointerScrolled(ScrollAxis /*axis*/, int /*steps*/) {}
  virtual void KeyboardFocusChanged(bool /*focused*/) {}
  virtual void KeyPressed(xkb_keysym_t /*symbol*/) {}

 protected:
  ~SurfaceInputHandler() = default;
};

class WaylandSeat {
 public:
  explicit WaylandSeat(wl_seat* seat);
  ~WaylandSeat();
  WaylandSeat(const WaylandSeat&) = delete;
  WaylandSeat& operator=(const WaylandSeat&) = delete;

  [[nodiscard]] Subscription HandleInput(wl_surface* surface, SurfaceInputHandler& handler);
  // While the handle lasts, buttons, wheels and keys reach `surface` alone
  // (a modal box); pointer crossings and motion still reach every surface.
  [[nodiscard]] Subscription KeepInputFor(wl_surface* surface);

 private:
  struct Listeners;
  void CapabilitiesChanged(std::uint32_t capabilities);
  SurfaceInputHandler* HandlerOf(wl_surface* surface) const;
  SurfaceInputHandler* ModalHandlerOf(wl_surface* surface) const;
  void Keymap(std::uint32_t format, int fd, std::uint32_t size);
  void ShowArrow(wl_pointer* pointer, std::uint32_t serial);

  UniqueProxy<wl_seat> seat_;
  std::uint32_t version_;
  UniqueProxy<wl_pointer> pointer_;
  UniqueProxy<wl_keyboard> keyboard_;
  std::unique_ptr<PointerCursor> cursor_;
  std::map<wl_surface*, SurfaceInputHandler*> handlers_;
  wl_surface* modal_surface_ = nullptr;
  wl_surface* pointer_surface_ = nullptr;
  wl_surface* keyboard_surface_ = nullptr;
  ScrollSteps scroll_[2];
  std::unique_ptr<xkb_context, void (*)(xkb_context*)> xkb_context_;
  std::unique_ptr<xkb_keymap, void (*)(xkb_keymap*)> keymap_;
  std::unique_ptr<xkb_state, void (*)(xkb_state*)> xkb_state_;
};

}  // namespace platform
