// The floor the program's native Wayland path is measured against: a bare
// libwayland client with one xdg toplevel, titled and sized as the program's
// client area, that commits one buffer on the first configure. With --tick it
// also moves a one-pixel desynchronised subsurface every 128 ms, with the
// commits a pulse tick makes (the subsurface's buffer, then the parent for
// the new position): what the compositor spends on it is the least any
// program's pulse can cost it.
//
//   wayland_floor APP_ID [--tick]   (runs until closed or killed)

#include <poll.h>
#include <sys/mman.h>
#include <sys/timerfd.h>
#include <unistd.h>
#include <wayland-client.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

#include "xdg_shell_client.h"

namespace {

constexpr int kWidth = 202;
constexpr int kHeight = 72;
// Used with an XRGB8888 buffer, where the top byte is ignored, so this is the grey F0F0F0.
constexpr std::uint32_t kFace = 0xFFF0F0F0;
// Goes straight into a tv_nsec field, so it has to stay below 1'000'000'000; 128'000'000 ns is 128
// ms.
constexpr long kPeriodNs = 128'000'000;
// Where Label1's outlines lie on the client area.
constexpr int kPixelLeft = 108;
constexpr int kPixelTop = 30;

// The destroy function is part of the type, so the deleter holds no state; unique_ptr skips it for
// a null pointer.
template <typename T, void (*Destroy)(T*)>
struct Destroyer {
  void operator()(T* object) const { Destroy(object); }
};
template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Destroyer<T, Destroy>>;

// Sole owner of a descriptor. It accepts the -1 of a failed call, which callers test through Get()
// and the destructor leaves alone.
class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0)
      close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;
  int Get() const { return fd_; }

 private:
  int fd_;
};

// Members are destroyed in reverse order of declaration, so the order here matters: role objects
// go before their surfaces, and the display, which every proxy needs, goes last. Listeners hold
// this object's address, so it must stay in place while events are dispatched.
struct Client {
  Owned<wl_display, wl_display_disconnect> display;
  Owned<wl_registry, wl_registry_destroy> registry;
  Owned<wl_compositor, wl_compositor_destroy> compositor;
  Owned<wl_subcompositor, wl_subcompositor_destroy> subcompositor;
  Owned<wl_shm, wl_shm_destroy> shm;
  Owned<xdg_wm_base, xdg_wm_base_destroy> shell;
  Owned<wl_surface, wl_surface_destroy> surface;
  Owned<xdg_surface, xdg_surface_destroy> shell_surface;
  Owned<xdg_toplevel, xdg_toplevel_destroy> toplevel;
  Owned<wl_buffer, wl_buffer_destroy> face;
  Owned<wl_surface, wl_surface_destroy> pixel_surface;
  Owned<wl_subsurface, wl_subsurface_destroy> pixel;
  std::array<Owned<wl_buffer, wl_buffer_destroy>, 2> pixel_buffers;
  bool configured = false;
  bool closed = false;
};

template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t version) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

// A compositor may treat a client that leaves pings unanswered as hung, so the serial is returned
// at once.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener = {.ping = Ping};

// Runs once per advertised global during the roundtrip in Connect. Unrecognised interfaces are
// passed over, and those wanted are bound at fixed versions.
void Announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto* client = static_cast<Client*>(data);
  const std::string what = interface;
  if (what == wl_compositor_interface.name) {
    client->compositor.reset(Bind<wl_compositor>(registry, name, &wl_compositor_interface, 4));
  } else if (what == wl_subcompositor_interface.name) {
    client->subcompositor.reset(
        Bind<wl_subcompositor>(registry, name, &wl_subcompositor_interface, 1));
  } else if (what == wl_shm_interface.name) {
    client->shm.reset(Bind<wl_shm>(registry, name, &wl_shm_interface, 1));
  } else if (what == xdg_wm_base_interface.name) {
    client->shell.reset(Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(client->shell.get(), &kShellListener, client);
  }
}
// Does nothing, but has to exist: libwayland aborts when an event arrives for a null listener
// entry.
void Withdraw(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = Announce, .global_remove = Withdraw};

// One buffer of a single colour; the pool is closed at once, the buffer keeps it.
wl_buffer* SolidBuffer(wl_shm* shm, int width, int height, std::uint32_t format,
                       std::uint32_t colour) {
  // Both formats used take four bytes a pixel: the 202 by 72 face has a stride of 808 bytes and a
  // size of 58176.
  const int stride = width * 4;
  const int size = stride * height;
  const FileDescriptor fd(memfd_create("wayland-floor", MFD_CLOEXEC));
  // A new memfd is empty; without ftruncate, writing to the mapping would raise SIGBUS.
  if (fd.Get() < 0 || ftruncate(fd.Get(), size) != 0)
    throw std::runtime_error("no shared memory for a buffer");
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd.Get(), 0);
  if (memory == MAP_FAILED)
    throw std::runtime_error("cannot map a buffer");
  auto* pixels = static_cast<std::uint32_t*>(memory);
  for (int i = 0; i < width * height; ++i)
    pixels[i] = colour;
  // The pixels live in the memfd, not in this mapping, so they outlast it. The descriptor may also
  // close on return, as libwayland duplicates it when the request is queued.
  munmap(memory, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd.Get(), size);
  wl_buffer* buffer = wl_shm_pool_create_buffer(pool, 0, width, height, stride, format);
  wl_shm_pool_destroy(pool);
  return buffer;
}

// The serial is acknowledged before the commit that answers it, and a buffer may be attached only
// after the first configure. Later configures are acknowledged without drawing again, which keeps
// the client to a single face commit.
void Configure(void* data, xdg_surface* shell_surface, std::uint32_t serial) {
  auto* client = static_cast<Client*>(data);
  xdg_surface_ack_configure(shell_surface, serial);
  if (client->configured)
    return;
  client->configured = true;
  client->face.reset(
      SolidBuffer(client->shm.get(), kWidth, kHeight, WL_SHM_FORMAT_XRGB8888, kFace));
  wl_surface_attach(client->surface.get(), client->face.get(), 0, 0);
  wl_surface_damage(client->surface.get(), 0, 0, kWidth, kHeight);
  wl_surface_commit(client->surface.get());
}
const xdg_surface_listener kShellSurfaceListener = {.configure = Configure};

// The suggested size is ignored, so the window keeps the size of its buffer.
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void* data, xdg_toplevel*) {
  static_cast<Client*>(data)->closed = true;
}
// Value-initialised, so entries that newer protocol headers add stay null. Their events cannot
// arrive, because the shell is bound at version 1, which has only these two.
const xdg_toplevel_listener kToplevelListener = [] {
  xdg_toplevel_listener listener{};
  listener.configure = ToplevelConfigure;
  listener.close = ToplevelClose;
  return listener;
}();

void Connect(Client& client) {
  client.display.reset(wl_display_connect(nullptr));
  if (!client.display)
    throw std::runtime_error("cannot connect to the Wayland display");
  client.registry.reset(wl_display_get_registry(client.display.get()));
  wl_registry_add_listener(client.registry.get(), &kRegistryListener, &client);
  // Blocks until the compositor has handled the registry request, by which time Announce has seen
  // the initial globals and the check below is meaningful.
  wl_display_roundtrip(client.display.get());
  if (!client.compositor || !client.subcompositor || !client.shm || !client.shell)
    throw std::runtime_error("the compositor lacks a global the floor needs");
}

void MakeToplevel(Client& client, const char* app_id) {
  client.surface.reset(wl_compositor_create_surface(client.compositor.get()));
  client.shell_surface.reset(xdg_wm_base_get_xdg_surface(client.shell.get(), client.surface.get()));
  xdg_surface_add_listener(client.shell_surface.get(), &kShellSurfaceListener, &client);
  client.toplevel.reset(xdg_surface_get_toplevel(client.shell_surface.get()));
  xdg_toplevel_add_listener(client.toplevel.get(), &kToplevelListener, &client);
  xdg_toplevel_set_app_id(client.toplevel.get(), app_id);
  xdg_toplevel_set_title(client.toplevel.get(), "Form1");
  // This commit carries no buffer on purpose: it asks for the first configure, and Configure then
  // attaches the face.
  wl_surface_commit(client.surface.get());
}

void MakePixel(Client& client) {
  client.pixel_surface.reset(wl_compositor_create_surface(client.compositor.get()));
  client.pixel.reset(wl_subcompositor_get_subsurface(
      client.subcompositor.get(), client.pixel_surface.get(), client.surface.get()));
  // Subsurfaces start synchronised, with their commits held until the parent commits.
  // Desynchronised, the pixel's buffer applies on its own commit.
  wl_subsurface_set_desync(client.pixel.get());
  const Owned<wl_region, wl_region_destroy> no_input(
      wl_compositor_create_region(client.compositor.get()));
  // With an empty input region, pointer events pass through the pixel to the surface below. The
  // setting is pending until MovePixel first commits the pixel surface.
  wl_surface_set_input_region(client.pixel_surface.get(), no_input.get());
  client.pixel_buffers[0].reset(
      SolidBuffer(client.shm.get(), 1, 1, WL_SHM_FORMAT_ARGB8888, 0xFF000000));
  client.pixel_buffers[1].reset(
      SolidBuffer(client.shm.get(), 1, 1, WL_SHM_FORMAT_ARGB8888, 0x80FF0000));
}

// One tick: the pixel moves one place along, as each of a pulse's outlines
// lies elsewhere.
void MovePixel(Client& client, unsigned long tick) {
  wl_surface* pixel = client.pixel_surface.get();
  // Alternating the two buffers changes the content on every tick. Tick 7, for example, takes
  // buffer 1 and lies at x = 108 + 7 % 6 = 109.
  wl_surface_attach(pixel, client.pixel_buffers[tick % 2].get(), 0, 0);
  wl_surface_damage(pixel, 0, 0, 1, 1);
  wl_surface_commit(pixel);
  wl_subsurface_set_position(client.pixel.get(), kPixelLeft + static_cast<int>(tick % 6),
                             kPixelTop);
  // A subsurface's position belongs to its parent's state, so even a desynchronised one moves only
  // when the parent commits.
  wl_surface_commit(client.surface.get());
}

void StartTicks(const FileDescriptor& timer) {
  // The first pair is the interval, the second the first expiry. A zero first expiry would leave
  // the timer disarmed.
  const itimerspec every{{0, kPeriodNs}, {0, kPeriodNs}};
  // Also catches a failed timerfd_create, whose result the caller passes on untested.
  if (timer.Get() < 0 || timerfd_settime(timer.Get(), 0, &every, nullptr) != 0)
    throw std::runtime_error("no timer");
}

// Reads the display's events and the timer's expiries until the toplevel is
// closed or the connection fails.
int Run(Client& client, bool tick) {
  wl_display* display = client.display.get();
  std::optional<FileDescriptor> timer;
  if (tick) {
    MakePixel(client);
    timer.emplace(timerfd_create(CLOCK_MONOTONIC, TFD_CLOEXEC));
    StartTicks(*timer);
  }
  unsigned long ticks = 0;
  while (!client.closed) {
    // prepare_read fails while events are still queued, so they are dispatched first; otherwise
    // poll could sleep on events already read. Once it succeeds, each path below must either read
    // or cancel.
    while (wl_display_prepare_read(display) != 0)
      wl_display_dispatch_pending(display);
    // Sends what the handlers and the last MovePixel queued, before the loop sleeps with no time
    // limit.
    wl_display_flush(display);
    // Without --tick the second descriptor is -1, which poll skips, leaving its revents at 0.
    pollfd fds[2] = {{wl_display_get_fd(display), POLLIN, 0},
                     {timer ? timer->Get() : -1, POLLIN, 0}};
    // A signal can interrupt poll; the announced read is withdrawn before the loop prepares a new
    // one.
    if (poll(fds, 2, -1) < 0) {
      wl_display_cancel_read(display);
      continue;
    }
    if ((fds[0].revents & POLLIN) != 0) {
      if (wl_display_read_events(display) != 0)
        return 1;
    } else {
      wl_display_cancel_read(display);
    }
    // Runs the handlers, so a configure read in this pass already counts for the tick below.
    if (wl_display_dispatch_pending(display) < 0)
      return 1;
    std::uint64_t expired = 0;
    // The read comes before the configured test, so expiries ahead of the first configure are
    // consumed and do not keep waking poll. Several missed periods come back as one count: expired
    // = 3 still makes one move, and ticks grows by one.
    if ((fds[1].revents & POLLIN) != 0 && read(fds[1].fd, &expired, sizeof expired) > 0 &&
        client.configured)
      MovePixel(client, ticks++);
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // The third argument can only be --tick after this, so argc == 3 is enough to turn ticking on
  // below.
  if (argc < 2 || argc > 3 || (argc == 3 && std::strcmp(argv[2], "--tick") != 0)) {
    std::fprintf(stderr, "usage: %s APP_ID [--tick]\n", argv[0]);
    return 2;
  }
  try {
    // Declared inside the try block, so its Wayland objects are released before a handler prints
    // the error.
    Client client;
    Connect(client);
    MakeToplevel(client, argv[1]);
    return Run(client, argc == 3);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "wayland_floor: %s\n", error.what());
    return 1;
  }
}
