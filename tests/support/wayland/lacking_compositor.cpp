// A Wayland server that announces wl_compositor, wl_shm and xdg_wm_base but
// no wl_subcompositor: a compositor that lacks what a client drawing on a
// subsurface needs. It never serves a window; a client can bind its globals
// and disconnect. "ready" on standard output once it listens at
// XDG_RUNTIME_DIR/<socket name>; it runs until killed.
//
//   lacking_compositor <socket name>

#include <wayland-server.h>

#include <cstdint>
#include <cstdio>
#include <memory>

#include "xdg_shell_server.h"

namespace {

struct DisplayDeleter {
  void operator()(wl_display* display) const { wl_display_destroy(display); }
};

void DestroyResource(wl_client*, wl_resource* resource) {
  wl_resource_destroy(resource);
}

// A client that asks for anything more than the globals is told it is not
// served here.
void RefuseSurface(wl_client*, wl_resource* resource, std::uint32_t) {
  wl_resource_post_no_memory(resource);
}

void RefuseRegion(wl_client*, wl_resource* resource, std::uint32_t) {
  wl_resource_post_no_memory(resource);
}

void RefusePositioner(wl_client*, wl_resource* resource, std::uint32_t) {
  wl_resource_post_no_memory(resource);
}

void RefuseXdgSurface(wl_client*, wl_resource* resource, std::uint32_t, wl_resource*) {
  wl_resource_post_no_memory(resource);
}

void IgnorePong(wl_client*, wl_resource*, std::uint32_t) {}

const struct wl_compositor_interface kCompositor = {.create_surface = RefuseSurface,
                                                    .create_region = RefuseRegion};

const struct xdg_wm_base_interface kWmBase = {.destroy = DestroyResource,
                                              .create_positioner = RefusePositioner,
                                              .get_xdg_surface = RefuseXdgSurface,
                                              .pong = IgnorePong};

template <const wl_interface* Interface, auto* Implementation>
void Bind(wl_client* client, void*, std::uint32_t version, std::uint32_t id) {
  wl_resource* resource = wl_resource_create(client, Interface, static_cast<int>(version), id);
  if (resource == nullptr) {
    wl_client_post_no_memory(client);
    return;
  }
  wl_resource_set_implementation(resource, Implementation, nullptr, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: lacking_compositor <socket name>\n");
    return 2;
  }
  const std::unique_ptr<wl_display, DisplayDeleter> display(wl_display_create());
  if (!display || wl_display_init_shm(display.get()) != 0 ||
      wl_global_create(display.get(), &wl_compositor_interface, 4, nullptr,
                       Bind<&wl_compositor_interface, &kCompositor>) == nullptr ||
      wl_global_create(display.get(), &xdg_wm_base_interface, 1, nullptr,
                       Bind<&xdg_wm_base_interface, &kWmBase>) == nullptr ||
      wl_display_add_socket(display.get(), argv[1]) != 0) {
    std::perror("lacking_compositor");
    return 1;
  }
  std::printf("ready\n");
  std::fflush(stdout);
  wl_display_run(display.get());
  return 0;
}
