/*
 * Connects to a compositor's Wayland socket as a client and moves the pointer through its
 * fake-input global. The constructor's first roundtrip lets the registry listener put the bound
 * global into the shared Connection, and the second brings out a refusal of the authentication.
 * MoveTo then sends its motions over that same connection and depends on the constructor having
 * got this far.
 */
#include "tests/support/wayland/kwin_fake_pointer.h"

#include <wayland-client.h>

#include <cstring>
#include <stdexcept>

#include "kwin_fake_input_client.h"

namespace testsupport {

namespace {

struct DisconnectDisplay {
  void operator()(wl_display* display) const { wl_display_disconnect(display); }
};
struct DestroyRegistry {
  void operator()(wl_registry* registry) const { wl_registry_destroy(registry); }
};
struct DestroyFakeInput {
  void operator()(org_kde_kwin_fake_input* input) const { org_kde_kwin_fake_input_destroy(input); }
};

}  // namespace

// Members are destroyed in reverse order, so the two proxies go before the display they belong to.
struct KWinFakePointer::Connection {
  std::unique_ptr<wl_display, DisconnectDisplay> display;
  std::unique_ptr<wl_registry, DestroyRegistry> registry;
  std::unique_ptr<org_kde_kwin_fake_input, DestroyFakeInput> input;
};

namespace {

void Announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* connection = static_cast<KWinFakePointer::Connection*>(data);
  // The bind below asks for version 3 and may not exceed what is announced. An older global leaves
  // `input` null, which the constructor reports.
  if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) != 0 || version < 3)
    return;
  connection->input.reset(static_cast<org_kde_kwin_fake_input*>(
      wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 3)));
}

// libwayland aborts on an event whose handler is null, so removals need this empty one.
void Withdraw(void*, wl_registry*, std::uint32_t) {}

const wl_registry_listener kRegistryListener = {.global = Announce, .global_remove = Withdraw};

}  // namespace

KWinFakePointer::KWinFakePointer(const std::string& socket)
    : connection_(std::make_unique<Connection>()) {
  connection_->display.reset(wl_display_connect(socket.c_str()));
  if (!connection_->display)
    throw std::runtime_error("KWin desktop: cannot connect to " + socket);
  connection_->registry.reset(wl_display_get_registry(connection_->display.get()));
  wl_registry_add_listener(connection_->registry.get(), &kRegistryListener, connection_.get());
  // The globals are announced before this roundtrip's own answer, so afterwards a null `input`
  // means none was suitable.
  wl_display_roundtrip(connection_->display.get());
  if (!connection_->input)
    throw std::runtime_error("KWin desktop: the compositor offers no fake input");
  org_kde_kwin_fake_input_authenticate(connection_->input.get(), "hoverpulse tests",
                                       "moves the pointer of a headless desktop");
  if (wl_display_roundtrip(connection_->display.get()) < 0)
    throw std::runtime_error("KWin desktop: the compositor refused fake input");
}

KWinFakePointer::~KWinFakePointer() = default;

void KWinFakePointer::MoveTo(int x, int y) {
  // Wayland's fixed-point numbers count 256ths: 225 is sent as 57600.
  org_kde_kwin_fake_input_pointer_motion_absolute(connection_->input.get(), wl_fixed_from_int(x),
                                                  wl_fixed_from_int(y));
  if (wl_display_roundtrip(connection_->display.get()) < 0)
    throw std::runtime_error("KWin desktop: the compositor dropped the pointer's connection");
}

}  // namespace testsupport
