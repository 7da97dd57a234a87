// A native Wayland client for the desktops' tests: one toplevel with the
// app_id and title given, a 202x72 buffer of 0xF0F0F0 with a 10x10 black
// square at (100,30), shown until the program is killed. Each time the
// pointer enters it, it prints "enter X Y" (surface-local) on stdout.

#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "xdg_shell_client.h"

namespace {

constexpr int kWidth = 202;
constexpr int kHeight = 72;
// The buffer is XRGB8888, so the top byte is ignored and only the low 24 bits are seen as colour.
constexpr std::uint32_t kBackground = 0xFFF0F0F0;
constexpr std::uint32_t kSquare = 0xFF000000;
constexpr int kSquareX = 100;
constexpr int kSquareY = 30;
constexpr int kSquareSize = 10;

// The destroy function is a template argument, so the deleter holds no state. std::unique_ptr
// skips the deleter when it is null, so members that were never filled need no care.
template <typename T, void (*Destroy)(T*)>
struct Destroyer {
  void operator()(T* object) const { Destroy(object); }
};
template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Destroyer<T, Destroy>>;

// Members are destroyed in reverse order, so their order here matters: xdg-shell wants the
// toplevel gone before its xdg_surface and that before its wl_surface, and the connection must
// outlive every proxy. Listeners receive this object's address as their data, so it must stay in
// place while events are dispatched.
struct Client {
  Owned<wl_display, wl_display_disconnect> display;
  Owned<wl_registry, wl_registry_destroy> registry;
  Owned<wl_compositor, wl_compositor_destroy> compositor;
  Owned<wl_shm, wl_shm_destroy> shm;
  Owned<xdg_wm_base, xdg_wm_base_destroy> shell;
  Owned<wl_seat, wl_seat_destroy> seat;
  Owned<wl_pointer, wl_pointer_destroy> pointer;
  Owned<wl_surface, wl_surface_destroy> surface;
  Owned<xdg_surface, xdg_surface_destroy> shell_surface;
  Owned<xdg_toplevel, xdg_toplevel_destroy> toplevel;
  Owned<wl_buffer, wl_buffer_destroy> buffer;
  bool closed = false;
};

// The cast is unchecked: T has to be the type that `interface` describes.
template <typename T>
T* Bind(wl_registry* registry, std::uint32_t name, const wl_interface* interface,
        std::uint32_t version) {
  return static_cast<T*>(wl_registry_bind(registry, name, interface, version));
}

void PointerEnter(void*, wl_pointer*, std::uint32_t, wl_surface*, wl_fixed_t x, wl_fixed_t y) {
  // wl_fixed_t counts 1/256ths and the conversion drops the fraction: 25728, which is 100.5,
  // prints as 100.
  std::printf("enter %d %d\n", wl_fixed_to_int(x), wl_fixed_to_int(y));
  // Into a pipe stdout is fully buffered; without the flush a reader would wait for the line, and
  // killing the program would lose it.
  std::fflush(stdout);
}
// The empty handlers are needed: libwayland aborts when an event arrives whose listener entry is
// null.
void PointerLeave(void*, wl_pointer*, std::uint32_t, wl_surface*) {}
void PointerMotion(void*, wl_pointer*, std::uint32_t, wl_fixed_t, wl_fixed_t) {}
void PointerButton(void*, wl_pointer*, std::uint32_t, std::uint32_t, std::uint32_t, std::uint32_t) {
}
void PointerAxis(void*, wl_pointer*, std::uint32_t, std::uint32_t, wl_fixed_t) {}
void PointerFrame(void*, wl_pointer*) {}
void PointerAxisSource(void*, wl_pointer*, std::uint32_t) {}
void PointerAxisStop(void*, wl_pointer*, std::uint32_t, std::uint32_t) {}
void PointerAxisDiscrete(void*, wl_pointer*, std::uint32_t, std::int32_t) {}
// Built field by field: newer protocol versions add fields this client,
// binding older ones, never hears.
const wl_pointer_listener kPointerListener = [] {
  wl_pointer_listener listener{};
  listener.enter = PointerEnter;
  listener.leave = PointerLeave;
  listener.motion = PointerMotion;
  listener.button = PointerButton;
  listener.axis = PointerAxis;
  listener.frame = PointerFrame;
  listener.axis_source = PointerAxisSource;
  listener.axis_stop = PointerAxisStop;
  listener.axis_discrete = PointerAxisDiscrete;
  return listener;
}();

void SeatCapabilities(void* data, wl_seat* seat, std::uint32_t capabilities) {
  auto* client = static_cast<Client*>(data);
  // A seat repeats this event when its capabilities change; the second test keeps the first
  // pointer rather than replacing it.
  if ((capabilities & WL_SEAT_CAPABILITY_POINTER) != 0 && !client->pointer) {
    client->pointer.reset(wl_seat_get_pointer(seat));
    wl_pointer_add_listener(client->pointer.get(), &kPointerListener, client);
  }
}
void SeatName(void*, wl_seat*, const char*) {}
const wl_seat_listener kSeatListener = {.capabilities = SeatCapabilities, .name = SeatName};

// Returning the same serial shows the compositor that the client still responds. It is answered
// only while main's loop, or the roundtrip in Connect, dispatches events.
void Ping(void*, xdg_wm_base* shell, std::uint32_t serial) {
  xdg_wm_base_pong(shell, serial);
}
const xdg_wm_base_listener kShellListener = {.ping = Ping};

void Announce(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t version) {
  auto* client = static_cast<Client*>(data);
  // As a std::string, so that == below compares characters and not addresses.
  const std::string what = interface;
  if (what == wl_compositor_interface.name) {
    client->compositor.reset(Bind<wl_compositor>(registry, name, &wl_compositor_interface, 4));
  } else if (what == wl_shm_interface.name) {
    client->shm.reset(Bind<wl_shm>(registry, name, &wl_shm_interface, 1));
  } else if (what == xdg_wm_base_interface.name) {
    client->shell.reset(Bind<xdg_wm_base>(registry, name, &xdg_wm_base_interface, 1));
    xdg_wm_base_add_listener(client->shell.get(), &kShellListener, client);
  } else if (what == wl_seat_interface.name && !client->seat) {
    // Binding above the advertised version is a protocol error, so an offer of 9 binds 5 and an
    // offer of 3 binds 3. Version 5 brought the frame and axis source, stop and discrete events
    // that kPointerListener fills in. Further seats are ignored.
    client->seat.reset(Bind<wl_seat>(registry, name, &wl_seat_interface, std::min(version, 5u)));
    wl_seat_add_listener(client->seat.get(), &kSeatListener, client);
  }
}
void Withdraw(void*, wl_registry*, std::uint32_t) {}
const wl_registry_listener kRegistryListener = {.global = Announce, .global_remove = Withdraw};

// The buffer's pool is unmapped and closed at once: the buffer keeps it.
wl_buffer* PaintBuffer(wl_shm* shm) {
  // Four bytes a pixel: 202 * 4 = 808 bytes a row, and 808 * 72 = 58176 for the whole buffer.
  constexpr int stride = kWidth * 4;
  constexpr int size = stride * kHeight;
  const int fd = memfd_create("native-test-client", MFD_CLOEXEC);
  // A new memfd is empty; touching mapped pages past its end would raise SIGBUS, so it is sized
  // before it is mapped.
  if (fd < 0 || ftruncate(fd, size) != 0)
    throw std::runtime_error("no shared memory for the buffer");
  void* memory = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (memory == MAP_FAILED)
    throw std::runtime_error("cannot map the buffer");
  auto* pixels = static_cast<std::uint32_t*>(memory);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      // Half-open ranges: x from 100 to 109 and y from 30 to 39 are black.
      const bool in_square = x >= kSquareX && x < kSquareX + kSquareSize && y >= kSquareY &&
                             y < kSquareY + kSquareSize;
      // Rows follow each other without padding, so the square's first pixel is at index 30 * 202 +
      // 100 = 6160.
      pixels[y * kWidth + x] = in_square ? kSquare : kBackground;
    }
  }
  // The mapping is shared, so the pixels live on in the memfd, which the compositor maps through
  // the descriptor.
  munmap(memory, size);
  wl_shm_pool* pool = wl_shm_create_pool(shm, fd, size);
  wl_buffer* buffer =
      wl_shm_pool_create_buffer(pool, 0, kWidth, kHeight, stride, WL_SHM_FORMAT_XRGB8888);
  wl_shm_pool_destroy(pool);
  // libwayland duplicates the descriptor when it queues the request, so this copy can go even
  // before anything is sent.
  close(fd);
  return buffer;
}

// Runs first in answer to the bufferless commit in MakeToplevel, since xdg-shell forbids attaching
// a buffer before the first configure. Later configures attach the same buffer again, painted only
// once.
void Configure(void* data, xdg_surface* shell_surface, std::uint32_t serial) {
  auto* client = static_cast<Client*>(data);
  // The acknowledgement has to precede the commit below, which is the one that answers this
  // configure.
  xdg_surface_ack_configure(shell_surface, serial);
  if (!client->buffer)
    client->buffer.reset(PaintBuffer(client->shm.get()));
  wl_surface_attach(client->surface.get(), client->buffer.get(), 0, 0);
  wl_surface_damage(client->surface.get(), 0, 0, kWidth, kHeight);
  wl_surface_commit(client->surface.get());
}
const xdg_surface_listener kShellSurfaceListener = {.configure = Configure};

// The suggested size is ignored, so the window keeps the size of its buffer.
void ToplevelConfigure(void*, xdg_toplevel*, std::int32_t, std::int32_t, wl_array*) {}
void ToplevelClose(void* data, xdg_toplevel*) {
  // Only a flag: main's loop tests it once the dispatch that called this returns.
  static_cast<Client*>(data)->closed = true;
}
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
  // Blocks until the server has answered, by which time Announce has run for the globals it
  // advertised; the checks below rely on that. A seat is not required: without one the window
  // still shows, but no enter is printed.
  wl_display_roundtrip(client.display.get());
  if (!client.compositor || !client.shm || !client.shell)
    throw std::runtime_error("the compositor lacks wl_compositor, wl_shm or xdg_wm_base");
}

void MakeToplevel(Client& client, const char* app_id, const char* title) {
  client.surface.reset(wl_compositor_create_surface(client.compositor.get()));
  client.shell_surface.reset(xdg_wm_base_get_xdg_surface(client.shell.get(), client.surface.get()));
  xdg_surface_add_listener(client.shell_surface.get(), &kShellSurfaceListener, &client);
  client.toplevel.reset(xdg_surface_get_toplevel(client.shell_surface.get()));
  xdg_toplevel_add_listener(client.toplevel.get(), &kToplevelListener, &client);
  xdg_toplevel_set_app_id(client.toplevel.get(), app_id);
  xdg_toplevel_set_title(client.toplevel.get(), title);
  // With no buffer attached, this commit asks for the first configure; without it Configure would
  // not run and nothing would appear.
  wl_surface_commit(client.surface.get());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: %s APP_ID TITLE\n", argv[0]);
    return 2;
  }
  try {
    Client client;
    Connect(client);
    MakeToplevel(client, argv[1], argv[2]);
    // Each dispatch sends queued requests, then blocks until events arrive. A negative result
    // means the connection failed, which exits with 1; a close request exits with 0.
    while (!client.closed && wl_display_dispatch(client.display.get()) >= 0) {
    }
    return client.closed ? 0 : 1;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "native_test_client: %s\n", error.what());
    return 1;
  }
}
