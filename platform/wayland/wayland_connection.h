#pragma once

// The program's single connection to a Wayland compositor, with the globals
// it draws and takes input through.

#include <wayland-client.h>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/listener_list.h"
#include "platform/core/subscription.h"
#include "platform/wayland/unique_proxy.h"
#include "platform/wayland/wayland_display_open.h"

struct wp_viewporter;
struct xdg_wm_base;
struct zxdg_decoration_manager_v1;
struct wp_fractional_scale_manager_v1;

namespace platform {

class WaylandEventSource;
class ShmArena;
class WaylandSeat;

class WaylandConnection {
 public:
  // Connects to the compositor WAYLAND_DISPLAY names (or the default socket)
  // and reads its globals; nullopt and `reason` set when there is none, or
  // when it lacks a global the program cannot do without.
  static std::unique_ptr<WaylandConnection> Connect(std::string& reason, bool& lacking);
  struct Key {
   private:
    Key() = default;
    friend class WaylandConnection;
  };
  WaylandConnection(Key, wl_display* display);
  ~WaylandConnection();
  WaylandConnection(const WaylandConnection&) = delete;
  WaylandConnection& operator=(const WaylandConnection&) = delete;

  wl_display* Display() const { return display_; }
  wl_compositor* Compositor() const { return compositor_.get(); }
  wl_subcompositor* Subcompositor() const { return subcompositor_.get(); }
  wl_shm* Shm() const { return shm_.get(); }
  xdg_wm_base* WmBase() const { return wm_base_.get(); }
  // Where the compositor draws windows' frames; nullptr where it draws none.
  zxdg_decoration_manager_v1* DecorationManager() const { return decoration_manager_.get(); }
  // Either may be missing: surfaces are then drawn at whole-number scales.
  wp_viewporter* Viewporter() const { return viewporter_.get(); }
  wp_fractional_scale_manager_v1* FractionalScale() const { return fractional_scale_.get(); }
  WaylandSeat* Seat() const { return seat_.get(); }
  // The shared memory every buffer of the program lives in.
  ShmArena& Arena() const { return *arena_; }
  // The scale an output asks of the buffers shown on it (1 until it says).
  int OutputScale(wl_output* output) const;
  int LargestOutputScale() const;
  // Raised when an output's scale changes or it goes.
  [[nodiscard]] Subscription OnOutputsChanged(std::function<void()> changed) {
    return outputs_changed_.Subscribe(std::move(changed));
  }

  // Sends what is queued; true when all of it went (false: the socket is
  // full for now).
  bool Flush();
  // Waits until the compositor has handled every request sent so far.
  void Roundtrip();

 private:
  struct Output;
  static void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
                       std::uint32_t version);
  static void OnGlobalRemove(void* data, wl_registry* registry, std::uint32_t name);
  void BindGlobal(std::uint32_t name, const std::string& interface, std::uint32_t version);
  std::optional<std::string> MissingGlobal() const;

  wl_display* display_;
  UniqueProxy<wl_registry> registry_;
  UniqueProxy<wl_compositor> compositor_;
  UniqueProxy<wl_subcompositor> subcompositor_;
  UniqueProxy<wl_shm> shm_;
  std::unique_ptr<xdg_wm_base, void (*)(xdg_wm_base*)> wm_base_;
  std::unique_ptr<zxdg_decoration_manager_v1, void (*)(zxdg_decoration_manager_v1*)>
      decoration_manager_;
  std::unique_ptr<wp_viewporter, void (*)(wp_viewporter*)> viewporter_;
  std::unique_ptr<wp_fractional_scale_manager_v1, void (*)(wp_fractional_scale_manager_v1*)>
      fractional_scale_;
  std::unique_ptr<WaylandSeat> seat_;
  std::unique_ptr<ShmArena> arena_;
  std::map<std::uint32_t, std::unique_ptr<Output>> outputs_;
  ListenerList<> outputs_changed_;
  std::unique_ptr<WaylandEventSource> source_;
};

// The connection the program runs on: ConnectWayland makes it, once.
bool WaylandConnected();
// The open connection; only while WaylandConnected().
WaylandConnection& Wayland();

// "hoverpulse: lost the connection to the Wayland display" on stderr, exit
// status 1.
[[noreturn]] void LostWaylandConnection();

}  // namespace platform
