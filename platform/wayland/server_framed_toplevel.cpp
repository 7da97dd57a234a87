/*
 * Gives a surface the xdg-shell role and asks the compositor to draw its frame. The constructor
 * builds a chain of objects, each from the one before: xdg surface, toplevel, decoration. A
 * configure then comes in two parts: ToplevelConfigured stores the size and states, and
 * SurfaceConfigured acknowledges them and passes them to the listener. The first one follows the
 * commit in Map().
 */
#include "platform/wayland/server_framed_toplevel.h"

#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/wayland/wayland_connection.h"
#include "protocols/xdg-decoration-unstable-v1-client.h"
#include "protocols/xdg-shell-client.h"

namespace platform {
namespace {

// Reads the array as packed 32-bit codes. One maximised, fullscreen or tiled entry is enough for
// false; other states, such as activated, are passed over, and an empty array counts as floating.
bool FloatingIn(wl_array* states) {
  const auto* state = static_cast<const std::uint32_t*>(states->data);
  const std::size_t count = states->size / sizeof(std::uint32_t);
  for (std::size_t index = 0; index < count; ++index) {
    switch (state[index]) {
      case XDG_TOPLEVEL_STATE_MAXIMIZED:
      case XDG_TOPLEVEL_STATE_FULLSCREEN:
      case XDG_TOPLEVEL_STATE_TILED_LEFT:
      case XDG_TOPLEVEL_STATE_TILED_RIGHT:
      case XDG_TOPLEVEL_STATE_TILED_TOP:
      case XDG_TOPLEVEL_STATE_TILED_BOTTOM:
        return false;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

ServerFramedToplevel::ServerFramedToplevel(wl_surface* surface, ToplevelListener& listener)
    : surface_(surface),
      listener_(listener),
      xdg_surface_(xdg_wm_base_get_xdg_surface(Wayland().WmBase(), surface), xdg_surface_destroy),
      toplevel_(nullptr, xdg_toplevel_destroy),
      decoration_(nullptr, zxdg_toplevel_decoration_v1_destroy) {
  static constexpr xdg_surface_listener surface_listener = {.configure = SurfaceConfigured};
  xdg_surface_add_listener(xdg_surface_.get(), &surface_listener, this);
  toplevel_.reset(xdg_surface_get_toplevel(xdg_surface_.get()));
  // The connection binds xdg_wm_base at version 2 at most, and the two events with null handlers
  // belong to later versions, so they do not arrive.
  static constexpr xdg_toplevel_listener toplevel_listener = {.configure = ToplevelConfigured,
                                                              .close = ToplevelClosed,
                                                              .configure_bounds = nullptr,
                                                              .wm_capabilities = nullptr};
  xdg_toplevel_add_listener(toplevel_.get(), &toplevel_listener, this);
  xdg_toplevel_set_app_id(toplevel_.get(), kProgramName);
  // This has to come before a buffer is attached to the surface: the protocol makes a later
  // request an error.
  decoration_.reset(zxdg_decoration_manager_v1_get_toplevel_decoration(
      Wayland().DecorationManager(), toplevel_.get()));
  static constexpr zxdg_toplevel_decoration_v1_listener decoration_listener = {
      .configure = DecorationConfigured};
  zxdg_toplevel_decoration_v1_add_listener(decoration_.get(), &decoration_listener, this);
  zxdg_toplevel_decoration_v1_set_mode(decoration_.get(),
                                       ZXDG_TOPLEVEL_DECORATION_V1_MODE_SERVER_SIDE);
}

// The protocols want the decoration gone before its toplevel, and the toplevel before its xdg
// surface. The wl_surface is borrowed and is not destroyed here.
ServerFramedToplevel::~ServerFramedToplevel() {
  decoration_.reset();
  toplevel_.reset();
  xdg_surface_.reset();
}

void ServerFramedToplevel::SetTitle(const std::string& title) {
  xdg_toplevel_set_title(toplevel_.get(), title.c_str());
}

void ServerFramedToplevel::SetParent(const Toplevel& parent) {
  xdg_toplevel_set_parent(toplevel_.get(), parent.Role());
}

// An equal minimum and maximum leave no other size to choose. Both limits take effect with the
// surface's next commit.
void ServerFramedToplevel::FixSize(ContentSize size) {
  xdg_toplevel_set_min_size(toplevel_.get(), size.width, size.height);
  xdg_toplevel_set_max_size(toplevel_.get(), size.width, size.height);
}

void ServerFramedToplevel::Map() {
  // A commit with no buffer asks for the first configure.
  wl_surface_commit(surface_);
}

void ServerFramedToplevel::SurfaceConfigured(void* data, xdg_surface* surface,
                                             std::uint32_t serial) {
  auto* toplevel = static_cast<ServerFramedToplevel*>(data);
  // The acknowledgement goes out before the listener runs, because the commit that answers this
  // configure must follow it. The floating state is also updated first, so the listener reads the
  // new one.
  xdg_surface_ack_configure(surface, serial);
  toplevel->floating_ = toplevel->pending_floating_;
  // The program's handling runs as the loop's handlers do: an error goes to
  // the loop's handler, never out through libwayland's dispatch.
  EventLoop::Instance().Invoke([toplevel] {
    toplevel->listener_.Configure(toplevel->asked_);
    toplevel->listener_.Configured();
  });
}

void ServerFramedToplevel::ToplevelConfigured(void* data, xdg_toplevel*, std::int32_t width,
                                              std::int32_t height, wl_array* states) {
  auto* toplevel = static_cast<ServerFramedToplevel*>(data);
  // Cleared first so that a size from an earlier configure is not passed on again: 800 by 600 is
  // kept, while 0 by 0 leaves nullopt and the choice to the program.
  toplevel->asked_.reset();
  if (width > 0 && height > 0)
    toplevel->asked_ = ContentSize{width, height};
  toplevel->pending_floating_ = FloatingIn(states);
}

void ServerFramedToplevel::ToplevelClosed(void* data, xdg_toplevel*) {
  auto* toplevel = static_cast<ServerFramedToplevel*>(data);
  EventLoop::Instance().Invoke([toplevel] { toplevel->listener_.CloseRequested(); });
}

// The mode is not read, but the handler must exist: libwayland aborts on an event whose listener
// entry is null.
void ServerFramedToplevel::DecorationConfigured(void*, zxdg_toplevel_decoration_v1*,
                                                std::uint32_t) {}

}  // namespace platform
