/*
 * Opens the program's one connection to the compositor and holds the globals bound from it.
 * Connect() lists the registry, waits for two round trips, checks that the required globals came,
 * and then makes the shared memory and the event source. ConnectWayland() stores the result in
 * g_connection, which Wayland() hands out until DisconnectWayland(). Failure to connect is
 * returned as a reason, but a connection lost later in Flush() or Roundtrip() ends the process.
 */
#include "platform/wayland/wayland_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include "platform/core/program_name.h"
#include "platform/wayland/shm_arena.h"
#include "platform/wayland/wayland_event_source.h"
#include "platform/wayland/wayland_seat.h"
#include "platform/wayland/window_frames.h"
#include "protocols/fractional-scale-v1-client.h"
#include "protocols/viewporter-client.h"
#include "protocols/xdg-decoration-unstable-v1-client.h"
#include "protocols/xdg-shell-client.h"

namespace platform {
namespace {

// Null before a successful ConnectWayland() and again after DisconnectWayland().
std::unique_ptr<WaylandConnection> g_connection;

// An empty variable counts as unset. The fallback is libwayland's own default name.
std::string DisplayName() {
  const char* name = std::getenv("WAYLAND_DISPLAY");
  return name != nullptr && *name != '\0' ? name : "wayland-0";
}

bool Set(const char* variable) {
  const char* value = std::getenv(variable);
  return value != nullptr && *value != '\0';
}

// Whether libwayland can tell where the compositor's socket is: without
// either, it says so on stderr itself, and the program has a message of its
// own for that.
bool SocketNamed() {
  // WAYLAND_SOCKET passes a descriptor already open and an absolute name is a full path; other
  // names are looked up in XDG_RUNTIME_DIR.
  return Set("WAYLAND_SOCKET") || DisplayName().starts_with('/') || Set("XDG_RUNTIME_DIR");
}

// Binding above the offered version is a protocol error, hence the smaller of the two: offered 6
// and wanted 4 binds 4, offered 3 binds 3.
template <class T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface& interface,
        std::uint32_t offered, std::uint32_t wanted) {
  return static_cast<T*>(wl_registry_bind(registry, name, &interface, std::min(offered, wanted)));
}

}  // namespace

// One monitor and its scale. A new scale waits in pending_scale until the done event closes the
// batch, so subscribers are notified with the output's changes complete. An output bound at
// version 1 sends neither event and stays at scale 1.
struct WaylandConnection::Output {
  static void OnGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                         std::int32_t, const char*, const char*, std::int32_t) {}
  static void OnMode(void*, wl_output*, std::uint32_t, std::int32_t, std::int32_t, std::int32_t) {}
  static void OnDone(void* data, wl_output*) {
    auto* output = static_cast<Output*>(data);
    output->scale = output->pending_scale;
    output->connection->outputs_changed_.Notify();
  }
  static void OnScale(void* data, wl_output*, std::int32_t factor) {
    static_cast<Output*>(data)->pending_scale = std::max(1, factor);
  }
  // Name and description events start at version 4, and outputs are bound at 3 at most, so their
  // handlers can be null.
  static constexpr wl_output_listener kListener = {.geometry = OnGeometry,
                                                   .mode = OnMode,
                                                   .done = OnDone,
                                                   .scale = OnScale,
                                                   .name = nullptr,
                                                   .description = nullptr};

  Output(WaylandConnection* owner, wl_output* bound, std::uint32_t bound_version)
      : connection(owner), proxy(bound), version(bound_version) {
    wl_output_add_listener(proxy, &kListener, this);
  }
  // The release request tells the compositor that the output is no longer used, but it exists from
  // version 3 on. Below that, only the client's side can be destroyed.
  ~Output() {
    if (version >= WL_OUTPUT_RELEASE_SINCE_VERSION)
      wl_output_release(proxy);
    else
      wl_output_destroy(proxy);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  WaylandConnection* connection;
  wl_output* proxy;
  std::uint32_t version;
  int scale = 1;
  int pending_scale = 1;
};

WaylandConnection::WaylandConnection(Key, wl_display* display)
    : display_(display),
      wm_base_(nullptr, xdg_wm_base_destroy),
      decoration_manager_(nullptr, zxdg_decoration_manager_v1_destroy),
      viewporter_(nullptr, wp_viewporter_destroy),
      fractional_scale_(nullptr, wp_fractional_scale_manager_v1_destroy) {}

// Returns null with a reason on failure. The lacking flag is true just where the compositor was
// reached but misses a required global, which lets the caller tell that from a display it cannot
// use.
std::unique_ptr<WaylandConnection> WaylandConnection::Connect(std::string& reason, bool& lacking) {
  lacking = false;
  if (!SocketNamed()) {
    reason = "cannot connect to the Wayland display (XDG_RUNTIME_DIR is not set)";
    return nullptr;
  }
  wl_display* display = wl_display_connect(nullptr);
  if (display == nullptr) {
    reason = "cannot connect to the Wayland display \"" + DisplayName() + "\"";
    return nullptr;
  }
  // From here the connection owns the display, so the early returns below disconnect it through
  // the destructor.
  auto connection = std::make_unique<WaylandConnection>(Key{}, display);
  static constexpr wl_registry_listener listener = {.global = OnGlobal,
                                                    .global_remove = OnGlobalRemove};
  connection->registry_.reset(wl_display_get_registry(display));
  wl_registry_add_listener(connection->registry_.get(), &listener, connection.get());
  // The first round trip brings the globals, the second what they announce
  // of themselves (the outputs' scales, the seat's devices).
  if (wl_display_roundtrip(display) < 0 || wl_display_roundtrip(display) < 0) {
    reason = "lost the connection to the Wayland display";
    return nullptr;
  }
  if (const auto missing = connection->MissingGlobal()) {
    reason = "the Wayland compositor offers no " + *missing;
    lacking = true;
    return nullptr;
  }
  try {
    // Needs the bound wl_shm, so it comes after the check for missing globals.
    connection->arena_ = std::make_unique<ShmArena>(connection->Shm());
  } catch (const std::runtime_error& error) {
    reason = error.what();
    return nullptr;
  }
  connection->source_ = std::make_unique<WaylandEventSource>(*connection);
  return connection;
}

// Takes things down before what they depend on: the pool in the arena before wl_shm, the bound
// globals before the registry. The display goes last, since destroying a proxy still uses it.
WaylandConnection::~WaylandConnection() {
  CloseWindowFrames();
  source_.reset();
  seat_.reset();
  arena_.reset();
  outputs_.clear();
  viewporter_.reset();
  fractional_scale_.reset();
  decoration_manager_.reset();
  wm_base_.reset();
  shm_.reset();
  subcompositor_.reset();
  compositor_.reset();
  registry_.reset();
  wl_display_disconnect(display_);
}

void WaylandConnection::OnGlobal(void* data, wl_registry*, std::uint32_t name,
                                 const char* interface, std::uint32_t version) {
  static_cast<WaylandConnection*>(data)->BindGlobal(name, interface, version);
}

// Only outputs are followed when they go. The name of another kind of global is not in outputs_,
// so nothing is erased and nobody is notified.
void WaylandConnection::OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto* connection = static_cast<WaylandConnection*>(data);
  if (connection->outputs_.erase(name) > 0)
    connection->outputs_changed_.Notify();
}

// Binds the interfaces the program uses and ignores the rest. The last argument of Bind is the
// highest version the code here handles; raising it can bring events for which a listener has no
// handler.
void WaylandConnection::BindGlobal(std::uint32_t name, const std::string& interface,
                                   std::uint32_t version) {
  wl_registry* registry = registry_.get();
  if (interface == wl_compositor_interface.name) {
    compositor_.reset(Bind<wl_compositor>(registry, name, wl_compositor_interface, version, 4));
  } else if (interface == wl_subcompositor_interface.name) {
    subcompositor_.reset(
        Bind<wl_subcompositor>(registry, name, wl_subcompositor_interface, version, 1));
  } else if (interface == wl_shm_interface.name) {
    shm_.reset(Bind<wl_shm>(registry, name, wl_shm_interface, version, 1));
  } else if (interface == xdg_wm_base_interface.name) {
    wm_base_.reset(Bind<xdg_wm_base>(registry, name, xdg_wm_base_interface, version, 2));
    static constexpr xdg_wm_base_listener listener = {
        .ping = [](void*, xdg_wm_base* base, std::uint32_t serial) {
          // A compositor may treat a client that leaves pings unanswered as hung.
          xdg_wm_base_pong(base, serial);
        }};
    xdg_wm_base_add_listener(wm_base_.get(), &listener, nullptr);
  } else if (interface == zxdg_decoration_manager_v1_interface.name) {
    decoration_manager_.reset(Bind<zxdg_decoration_manager_v1>(
        registry, name, zxdg_decoration_manager_v1_interface, version, 1));
  } else if (interface == wp_viewporter_interface.name) {
    viewporter_.reset(Bind<wp_viewporter>(registry, name, wp_viewporter_interface, version, 1));
  } else if (interface == wp_fractional_scale_manager_v1_interface.name) {
    fractional_scale_.reset(Bind<wp_fractional_scale_manager_v1>(
        registry, name, wp_fractional_scale_manager_v1_interface, version, 1));
  } else if (interface == wl_seat_interface.name && seat_ == nullptr) {
    seat_ =
        std::make_unique<WaylandSeat>(Bind<wl_seat>(registry, name, wl_seat_interface, version, 7));
  } else if (interface == wl_output_interface.name) {
    // The same minimum that Bind takes, stored so that the destructor knows whether the release
    // request exists.
    const std::uint32_t bound = std::min(version, 3u);
    outputs_[name] = std::make_unique<Output>(
        this, Bind<wl_output>(registry, name, wl_output_interface, version, 3), bound);
  }
}

// Names the first required global that is absent. Decoration manager, viewporter, fractional scale
// and seat are not checked, so users of those must expect null.
std::optional<std::string> WaylandConnection::MissingGlobal() const {
  if (compositor_ == nullptr)
    return "wl_compositor";
  if (subcompositor_ == nullptr)
    return "wl_subcompositor";
  if (shm_ == nullptr)
    return "wl_shm";
  if (wm_base_ == nullptr)
    return "xdg_wm_base";
  return std::nullopt;
}

// An output not in the map, such as one just removed, counts as scale 1.
int WaylandConnection::OutputScale(wl_output* output) const {
  for (const auto& [name, known] : outputs_) {
    if (known->proxy == output)
      return known->scale;
  }
  return 1;
}

int WaylandConnection::LargestOutputScale() const {
  int largest = 1;
  for (const auto& [name, output] : outputs_)
    largest = std::max(largest, output->scale);
  return largest;
}

// False means the socket is full and some requests are still queued, so the caller has to flush
// again once it is writable. Other errors do not return.
bool WaylandConnection::Flush() {
  if (wl_display_flush(display_) >= 0)
    return true;
  if (errno == EAGAIN)
    return false;
  LostWaylandConnection();
}

void WaylandConnection::Roundtrip() {
  if (wl_display_roundtrip(display_) < 0)
    LostWaylandConnection();
}

// Returns nullopt on success, and at once when already connected. The failure argument is written
// only when a reason is returned.
std::optional<std::string> ConnectWayland(WaylandFailure& failure) {
  if (g_connection != nullptr)
    return std::nullopt;
  std::string reason;
  bool lacking = false;
  // The global is still null while Connect() runs, so code called from there must use the
  // connection it is given, not Wayland().
  g_connection = WaylandConnection::Connect(reason, lacking);
  if (g_connection == nullptr) {
    failure = lacking ? WaylandFailure::kLacking : WaylandFailure::kUnreachable;
    return reason;
  }
  return std::nullopt;
}

bool WaylandConnected() {
  return g_connection != nullptr;
}

// Dereferences without a check: call it only while WaylandConnected() is true.
WaylandConnection& Wayland() {
  return *g_connection;
}

void DisconnectWayland() {
  g_connection.reset();
}

void LostWaylandConnection() {
  std::fprintf(stderr, "%s: lost the connection to the Wayland display\n", kProgramName);
  std::fflush(stderr);
  // Ends the process without running destructors or exit handlers, which would otherwise work on
  // the dead connection. The message is flushed first because _Exit need not do so.
  std::_Exit(1);
}

}  // namespace platform
