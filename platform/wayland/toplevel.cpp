/*
 * Chooses the framing by whether the connection bound a decoration manager, so the connection must
 * be open before a toplevel is created.
 */
#include "platform/wayland/toplevel.h"

#include "platform/wayland/decor_toplevel.h"
#include "platform/wayland/server_framed_toplevel.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {

std::unique_ptr<Toplevel> CreateToplevel(wl_surface* surface, ToplevelListener& listener) {
  if (Wayland().DecorationManager() != nullptr)
    return std::make_unique<ServerFramedToplevel>(surface, listener);
  return std::make_unique<DecorToplevel>(surface, listener);
}

}  // namespace platform
