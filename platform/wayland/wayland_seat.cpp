/*
 * Receives the seat's libwayland events and passes each to the SurfaceInputHandler registered for
 * the surface it concerns. Listeners holds the C callbacks; their data pointer is the seat, whose
 * capabilities decide when the pointer and keyboard proxies exist. The enter and leave events
 * record which surface has the pointer and which the keyboard, and later motion, button, scroll
 * and key events, which name no surface, are routed by that record. Buttons, scrolling and keys
 * also pass the modal check. Keys need a keymap to have arrived first, and scrolling is gathered
 * per axis until a frame ends.
 */
#include "platform/wayland/wayland_seat.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <functional>

#include "platform/core/event_loop.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {
namespace {

// The pixel a position lies in: the fraction dropped towards the top left,
// also where a held button takes the pointer outside the surface.
TPoint PixelAt(wl_fixed_t x, wl_fixed_t y) {
  // A plain cast would round towards zero: -0.25 would become 0, a pixel inside the surface, where
  // floor gives -1. For positive positions both agree, as 10.75 gives 10.
  return {static_cast<int>(std::floor(wl_fixed_to_double(x))),
          static_cast<int>(std::floor(wl_fixed_to_double(y)))};
}

// What a handler does runs as the loop's handlers run: an error goes to the
// loop's handler, never out through libwayland's dispatch.
void Deliver(const std::function<void()>& action) {
  EventLoop::Instance().Invoke(action);
}

// The index into scroll_, which Frame turns back into a ScrollAxis: 0 is vertical, 1 horizontal.
// The two mappings must stay in step.
int AxisIndex(std::uint32_t axis) {
  return axis == WL_POINTER_AXIS_HORIZONTAL_SCROLL ? 1 : 0;
}

// Deleters for the seat's xkb members. Each drops one reference, and xkbcommon frees the object
// when the last one goes; a state keeps its own reference to its keymap.
void DestroyContext(xkb_context* context) {
  xkb_context_unref(context);
}
void DestroyKeymap(xkb_keymap* keymap) {
  xkb_keymap_unref(keymap);
}
void DestroyState(xkb_state* state) {
  xkb_state_unref(state);
}

}  // namespace

struct WaylandSeat::Listeners {
  static WaylandSeat& Seat(void* data) { return *static_cast<WaylandSeat*>(data); }

  static void Capabilities(void* data, wl_seat*, std::uint32_t capabilities) {
    Seat(data).CapabilitiesChanged(capabilities);
  }
  // libwayland aborts on an event whose listener slot is null, so events without a use here still
  // get an empty function.
  static void Name(void*, wl_seat*, const char*) {}

  // The surface is recorded before the handler is looked up, so a handler registered while the
  // pointer is already inside still gets the events that follow. A surface without a handler gets
  // no arrow.
  static void Enter(void* data, wl_pointer* pointer, std::uint32_t serial, wl_surface* surface,
                    wl_fixed_t x, wl_fixed_t y) {
    WaylandSeat& seat = Seat(data);
    seat.pointer_surface_ = surface;
    SurfaceInputHandler* handler = seat.HandlerOf(surface);
    if (handler == nullptr)
      return;
    // The compositor accepts a cursor only with the serial of an enter event, so the arrow is set
    // anew at each entry.
    seat.ShowArrow(pointer, serial);
    Deliver([&] { handler->PointerEntered(PixelAt(x, y)); });
  }
  static void Leave(void* data, wl_pointer*, std::uint32_t, wl_surface* surface) {
    WaylandSeat& seat = Seat(data);
    if (seat.pointer_surface_ == surface)
      seat.pointer_surface_ = nullptr;
    if (SurfaceInputHandler* handler = seat.HandlerOf(surface))
      Deliver([&] { handler->PointerLeft(); });
  }
  static void Motion(void* data, wl_pointer*, std::uint32_t, wl_fixed_t x, wl_fixed_t y) {
    WaylandSeat& seat = Seat(data);
    if (SurfaceInputHandler* handler = seat.HandlerOf(seat.pointer_surface_))
      Deliver([&] { handler->PointerMoved(PixelAt(x, y)); });
  }
  static void Button(void* data, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t button,
                     std::uint32_t state) {
    WaylandSeat& seat = Seat(data);
    if (SurfaceInputHandler* handler = seat.ModalHandlerOf(seat.pointer_surface_))
      Deliver([&] { handler->ButtonChanged(button, state == WL_POINTER_BUTTON_STATE_PRESSED); });
  }
  // The frame event exists only from version 5 on. A pointer has its seat's version, so below that
  // no frame would come to end the scroll, and each axis event is treated as a whole frame.
  static void Axis(void* data, wl_pointer*, std::uint32_t, std::uint32_t axis, wl_fixed_t value) {
    WaylandSeat& seat = Seat(data);
    seat.scroll_[AxisIndex(axis)].Distance(wl_fixed_to_double(value));
    if (seat.version_ < WL_POINTER_FRAME_SINCE_VERSION)
      Frame(data, nullptr);
  }
  static void AxisDiscrete(void* data, wl_pointer*, std::uint32_t axis, std::int32_t steps) {
    Seat(data).scroll_[AxisIndex(axis)].Steps(steps);
  }
  static void Frame(void* data, wl_pointer*) {
    WaylandSeat& seat = Seat(data);
    for (int index = 0; index < 2; ++index) {
      // The frame is ended for both axes before any handler is looked up, so this happens even
      // when nobody listens or a modal surface blocks the scroll.
      const int steps = seat.scroll_[index].EndFrame();
      if (steps == 0)
        continue;
      // Looked up again for each axis, because the handler run for the vertical one may have ended
      // its registration or made another surface modal.
      if (SurfaceInputHandler* handler = seat.ModalHandlerOf(seat.pointer_surface_))
        Deliver([&] {
          handler->PointerScrolled(index == 0 ? ScrollAxis::kVertical : ScrollAxis::kHorizontal,
                                   steps);
        });
    }
  }
  static void AxisSource(void*, wl_pointer*, std::uint32_t) {}
  static void AxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}

  static void Keymap(void* data, wl_keyboard*, std::uint32_t format, int fd, std::uint32_t size) {
    Seat(data).Keymap(format, fd, size);
  }
  static void KeyboardEnter(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface,
                            wl_array*) {
    WaylandSeat& seat = Seat(data);
    seat.keyboard_surface_ = surface;
    if (SurfaceInputHandler* handler = seat.HandlerOf(surface))
      Deliver([&] { handler->KeyboardFocusChanged(true); });
  }
  static void KeyboardLeave(void* data, wl_keyboard*, std::uint32_t, wl_surface* surface) {
    WaylandSeat& seat = Seat(data);
    if (seat.keyboard_surface_ == surface)
      seat.keyboard_surface_ = nullptr;
    if (SurfaceInputHandler* handler = seat.HandlerOf(surface))
      Deliver([&] { handler->KeyboardFocusChanged(false); });
  }
  // Releases are ignored, as are presses before a usable keymap. The symbol reflects the modifiers
  // and layout of the last Modifiers event, since the key itself does not update the state.
  static void Key(void* data, wl_keyboard*, std::uint32_t, std::uint32_t, std::uint32_t key,
                  std::uint32_t state) {
    WaylandSeat& seat = Seat(data);
    if (state != WL_KEYBOARD_KEY_STATE_PRESSED || seat.xkb_state_ == nullptr)
      return;
    // The kernel's key codes are eight below the keymap's.
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(seat.xkb_state_.get(), key + 8);
    if (SurfaceInputHandler* handler = seat.ModalHandlerOf(seat.keyboard_surface_))
      Deliver([&] { handler->KeyPressed(symbol); });
  }
  static void Modifiers(void* data, wl_keyboard*, std::uint32_t, std::uint32_t depressed,
                        std::uint32_t latched, std::uint32_t locked, std::uint32_t group) {
    WaylandSeat& seat = Seat(data);
    // The compositor sends one effective layout, which goes in as the locked one; the two zeros
    // are the depressed and latched layouts.
    if (seat.xkb_state_ != nullptr)
      xkb_state_update_mask(seat.xkb_state_.get(), depressed, latched, locked, 0, 0, group);
  }
  static void RepeatInfo(void*, wl_keyboard*, std::int32_t, std::int32_t) {}

  static constexpr wl_seat_listener kSeat = {.capabilities = Capabilities, .name = Name};
  // axis_value120 arrives from version 8 on and has no function here, so the seat must be bound
  // below that version.
  static constexpr wl_pointer_listener kPointer = {.enter = Enter,
                                                   .leave = Leave,
                                                   .motion = Motion,
                                                   .button = Button,
                                                   .axis = Axis,
                                                   .frame = Frame,
                                                   .axis_source = AxisSource,
                                                   .axis_stop = AxisStop,
                                                   .axis_discrete = AxisDiscrete,
                                                   .axis_value120 = nullptr};
  static constexpr wl_keyboard_listener kKeyboard = {.keymap = Keymap,
                                                     .enter = KeyboardEnter,
                                                     .leave = KeyboardLeave,
                                                     .key = Key,
                                                     .modifiers = Modifiers,
                                                     .repeat_info = RepeatInfo};
};

// libwayland keeps the listener's address and this pointer, so the table is static and the seat
// must stay where it is. The context may be null when xkbcommon cannot make one; Keymap checks for
// that.
WaylandSeat::WaylandSeat(wl_seat* seat)
    : seat_(seat),
      version_(wl_seat_get_version(seat)),
      xkb_context_(xkb_context_new(XKB_CONTEXT_NO_FLAGS), DestroyContext),
      keymap_(nullptr, DestroyKeymap),
      xkb_state_(nullptr, DestroyState) {
  wl_seat_add_listener(seat, &Listeners::kSeat, this);
}

// Members go in reverse order of declaration, so the keyboard and pointer proxies are released
// before the seat they came from.
WaylandSeat::~WaylandSeat() = default;

// Each event carries the full set of capabilities, so a device is made or dropped only when its
// bit differs from what is held. Dropping one also forgets its surface, as no leave event can come
// through a destroyed proxy.
void WaylandSeat::CapabilitiesChanged(std::uint32_t capabilities) {
  const bool pointer = (capabilities & WL_SEAT_CAPABILITY_POINTER) != 0;
  if (pointer && pointer_ == nullptr) {
    pointer_.reset(wl_seat_get_pointer(seat_.get()));
    wl_pointer_add_listener(pointer_.get(), &Listeners::kPointer, this);
  } else if (!pointer && pointer_ != nullptr) {
    pointer_.reset();
    pointer_surface_ = nullptr;
  }
  const bool keyboard = (capabilities & WL_SEAT_CAPABILITY_KEYBOARD) != 0;
  if (keyboard && keyboard_ == nullptr) {
    keyboard_.reset(wl_seat_get_keyboard(seat_.get()));
    wl_keyboard_add_listener(keyboard_.get(), &Listeners::kKeyboard, this);
  } else if (!keyboard && keyboard_ != nullptr) {
    keyboard_.reset();
    keyboard_surface_ = nullptr;
  }
}

// The descriptor belongs to the program and is closed on every path; the mapping stays valid after
// that. When the text cannot be mapped or compiled, the previous keymap and state remain in use.
void WaylandSeat::Keymap(std::uint32_t format, int fd, std::uint32_t size) {
  if (format != WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1 || xkb_context_ == nullptr) {
    close(fd);
    return;
  }
  void* text = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  close(fd);
  if (text == MAP_FAILED)
    return;
  xkb_keymap* keymap =
      xkb_keymap_new_from_string(xkb_context_.get(), static_cast<char*>(text),
                                 XKB_KEYMAP_FORMAT_TEXT_V1, XKB_KEYMAP_COMPILE_NO_FLAGS);
  munmap(text, size);
  if (keymap == nullptr)
    return;
  // A new state starts with no modifiers held, until the next Modifiers event fills it in.
  xkb_state_.reset(xkb_state_new(keymap));
  keymap_.reset(keymap);
}

// A surface has one handler at a time, and a later call replaces it. The handler is not owned: it
// must outlive its registration, and the seat must outlive the returned handle.
Subscription WaylandSeat::HandleInput(wl_surface* surface, SurfaceInputHandler& handler) {
  handlers_[surface] = &handler;
  return Subscription([this, surface] { handlers_.erase(surface); });
}

// Each handle restores the surface that was modal before it, so handles must end in reverse order.
// With box B opened over box A, ending B's makes A modal again, and ending A's lifts the
// restriction.
Subscription WaylandSeat::KeepInputFor(wl_surface* surface) {
  wl_surface* outer = modal_surface_;
  modal_surface_ = surface;
  return Subscription([this, outer] { modal_surface_ = outer; });
}

// The cursor is made at the first entry and then kept. The scale is read at each entry, so a
// changed output scale takes effect the next time the pointer enters.
void WaylandSeat::ShowArrow(wl_pointer* pointer, std::uint32_t serial) {
  WaylandConnection& connection = Wayland();
  if (cursor_ == nullptr)
    cursor_ = std::make_unique<PointerCursor>(connection.Compositor(), connection.Shm());
  cursor_->Show(pointer, serial, connection.LargestOutputScale());
}

// Null is expected here: no surface may have the focus, and libwayland passes null for one the
// program has already destroyed.
SurfaceInputHandler* WaylandSeat::HandlerOf(wl_surface* surface) const {
  if (surface == nullptr)
    return nullptr;
  const auto it = handlers_.find(surface);
  return it == handlers_.end() ? nullptr : it->second;
}

SurfaceInputHandler* WaylandSeat::ModalHandlerOf(wl_surface* surface) const {
  if (modal_surface_ != nullptr && surface != modal_surface_)
    return nullptr;
  return HandlerOf(surface);
}

}  // namespace platform
