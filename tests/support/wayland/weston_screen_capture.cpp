/*
 * Acts as an ordinary Wayland client that asks weston to paint its output into shared memory, then
 * cuts the wanted rectangle out as an Image. The constructor connects, learns the globals and the
 * output's current mode through listeners that call back into the object, and makes one
 * output-sized buffer, which each later shot overwrites. A capture sends the request, runs the
 * event loop until the done event sets a flag, and copies from the mapping. The order is fixed:
 * the buffer needs the mode, and the mode comes only after the output is bound.
 */
#include "tests/support/wayland/weston_screen_capture.h"

#include <poll.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>
#include <wayland-client.h>

#include <chrono>
#include <cstring>
#include <stdexcept>

namespace testsupport {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("weston screen capture: " + what);
}

// The one request and the one event of weston's screen-shooting interface.
const wl_interface* shoot_types[] = {&wl_output_interface, &wl_buffer_interface};
// The signature "oo" stands for two object arguments, typed in order by shoot_types: the output to
// shoot, then the buffer to fill.
const wl_message kShooterRequests[] = {{"shoot", "oo", shoot_types}};
const wl_message kShooterEvents[] = {{"done", "", nullptr}};
// libwayland marshals and dispatches by this table, so the two counts must match the lengths of
// the request and event arrays.
const wl_interface kShooterInterface = {"weston_screenshooter", 1, 1,
                                        kShooterRequests,       1, kShooterEvents};
constexpr std::uint32_t kShootRequest = 0;

// libwayland treats a listener as an array of function pointers indexed by event opcode, so
// members must stand in the order of kShooterEvents.
struct ShooterListener {
  void (*done)(void* data, wl_proxy* shooter);
};

const ShooterListener kShooterListener = {
    [](void* data, wl_proxy*) { static_cast<WestonScreenCapture*>(data)->Done(); }};

const wl_registry_listener kRegistryListener = {
    [](void* data, wl_registry*, std::uint32_t name, const char* interface, std::uint32_t version) {
      static_cast<WestonScreenCapture*>(data)->Announce(name, interface, version);
    },
    [](void*, wl_registry*, std::uint32_t) {}};

// The two null entries belong to events newer than version 2 of the interface. They are not called
// as long as Announce binds the output at version 2 or lower.
const wl_output_listener kOutputListener = {
    [](void*, wl_output*, int, int, int, int, int, const char*, const char*, int) {},
    [](void* data, wl_output*, std::uint32_t flags, int width, int height, int) {
      static_cast<WestonScreenCapture*>(data)->SetMode(flags, width, height);
    },
    [](void*, wl_output*) {},
    [](void*, wl_output*, int) {},
    nullptr,
    nullptr};

int ConnectTo(const std::string& socket_path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // The terminating zero needs room too, so a path exactly as long as sun_path is refused: with
  // Linux's 108 bytes, 107 characters still fit.
  if (socket_path.size() >= sizeof(address.sun_path))
    Fail("socket path too long: " + socket_path);
  std::strcpy(address.sun_path, socket_path.c_str());
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0)
    Fail("socket failed");
  if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)) != 0) {
    close(fd);
    Fail("cannot connect to " + socket_path);
  }
  return fd;
}

}  // namespace

WestonScreenCapture::WestonScreenCapture(const std::string& socket_path) {
  // The display takes the descriptor over, and libwayland closes it even when this call fails.
  display_ = wl_display_connect_to_fd(ConnectTo(socket_path));
  if (display_ == nullptr)
    Fail("no Wayland connection at " + socket_path);
  Bind();
  MakeBuffer();
}

// The proxies go before the display, since their destroy requests and their memory depend on the
// connection.
WestonScreenCapture::~WestonScreenCapture() {
  if (buffer_ != nullptr)
    wl_buffer_destroy(buffer_);
  if (pixels_ != nullptr)
    munmap(pixels_, pixels_size_);
  if (shooter_ != nullptr)
    wl_proxy_destroy(shooter_);
  if (shm_ != nullptr)
    wl_shm_destroy(shm_);
  if (output_ != nullptr)
    wl_output_destroy(output_);
  if (registry_ != nullptr)
    wl_registry_destroy(registry_);
  wl_display_disconnect(display_);
}

void WestonScreenCapture::Announce(std::uint32_t name, const char* interface,
                                   std::uint32_t version) {
  const std::string_view offered = interface;
  // The first output announced wins; a second one matches none of the branches and is ignored.
  if (offered == wl_output_interface.name && output_ == nullptr) {
    // Binding above the offered version is a protocol error, and above 2 would bring events
    // kOutputListener has no handler for. An offer of 4 is bound as 2, an offer of 1 as 1.
    output_ = static_cast<wl_output*>(
        wl_registry_bind(registry_, name, &wl_output_interface, std::min(version, 2u)));
    wl_output_add_listener(output_, &kOutputListener, this);
  } else if (offered == wl_shm_interface.name) {
    shm_ = static_cast<wl_shm*>(wl_registry_bind(registry_, name, &wl_shm_interface, 1));
  } else if (offered == kShooterInterface.name) {
    shooter_ = static_cast<wl_proxy*>(wl_registry_bind(registry_, name, &kShooterInterface, 1));
    wl_proxy_add_listener(
        shooter_,
        reinterpret_cast<void (**)(void)>(const_cast<ShooterListener*>(&kShooterListener)), this);
  }
}

void WestonScreenCapture::SetMode(std::uint32_t flags, int width, int height) {
  // An output may list several modes; the one flagged as current gives the size of the picture.
  if (flags & WL_OUTPUT_MODE_CURRENT) {
    output_width_ = width;
    output_height_ = height;
  }
}

void WestonScreenCapture::Bind() {
  registry_ = wl_display_get_registry(display_);
  wl_registry_add_listener(registry_, &kRegistryListener, this);
  // The globals, then what the output says of itself.
  for (int round = 0; round < 2; ++round) {
    // The first round runs Announce, which sends the bind requests behind the sync already under
    // way. The output's mode therefore arrives only in the second round.
    if (wl_display_roundtrip(display_) < 0)
      Fail("the compositor closed the connection");
  }
  if (shooter_ == nullptr)
    Fail("weston offers no screen shooting (was it started with --debug?)");
  if (output_ == nullptr || shm_ == nullptr || output_width_ <= 0 || output_height_ <= 0)
    Fail("the compositor has no output or no shared memory");
}

void WestonScreenCapture::MakeBuffer() {
  // Rows have four bytes a pixel and no padding, which Capture relies on when it indexes by width.
  // At 1280 by 720 the stride is 5120 and the size 3686400 bytes.
  const int stride = output_width_ * 4;
  pixels_size_ = static_cast<std::size_t>(stride) * static_cast<std::size_t>(output_height_);
  const int fd = memfd_create("hoverpulse-weston-capture", MFD_CLOEXEC);
  if (fd < 0 || ftruncate(fd, static_cast<off_t>(pixels_size_)) != 0)
    Fail("cannot make shared memory");
  void* mapped = mmap(nullptr, pixels_size_, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
  if (mapped == MAP_FAILED) {
    close(fd);
    Fail("cannot map shared memory");
  }
  pixels_ = static_cast<std::uint32_t*>(mapped);
  wl_shm_pool* pool = wl_shm_create_pool(shm_, fd, static_cast<int>(pixels_size_));
  buffer_ = wl_shm_pool_create_buffer(pool, 0, output_width_, output_height_, stride,
                                      WL_SHM_FORMAT_XRGB8888);
  // The buffer keeps the pool's memory in use, and both the mapping and the duplicate descriptor
  // libwayland sends outlast the close below.
  wl_shm_pool_destroy(pool);
  close(fd);
}

// Waits for the compositor's answer, a few seconds at most: a compositor
// that hangs fails the test instead of stalling it.
void WestonScreenCapture::Dispatch(const char* waiting_for) {
  using namespace std::chrono;
  // One deadline covers the whole wait, so unrelated events cannot prolong it.
  const auto deadline = steady_clock::now() + 5s;
  while (!shot_done_) {
    // Preparing to read fails while events are still queued, so those are dispatched first. Once
    // it succeeds, it must be paired with a read or a cancel, hence the cancel on each failing way
    // out.
    while (wl_display_prepare_read(display_) != 0)
      wl_display_dispatch_pending(display_);
    if (wl_display_flush(display_) < 0) {
      wl_display_cancel_read(display_);
      Fail(std::string("connection lost while waiting for ") + waiting_for);
    }
    const auto left = duration_cast<milliseconds>(deadline - steady_clock::now()).count();
    pollfd pfd{wl_display_get_fd(display_), POLLIN, 0};
    // The remaining time is tested before poll, because a negative timeout would make poll wait
    // without limit.
    if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) {
      wl_display_cancel_read(display_);
      Fail(std::string("no answer in time: ") + waiting_for);
    }
    if (wl_display_read_events(display_) != 0 || wl_display_dispatch_pending(display_) < 0)
      Fail(std::string("connection lost while waiting for ") + waiting_for);
  }
}

void WestonScreenCapture::Shoot() {
  // Cleared before the request goes out: a flag left over from the last shot would end the wait at
  // once, with the old pixels still in the buffer.
  shot_done_ = false;
  wl_proxy_marshal_flags(shooter_, kShootRequest, nullptr, wl_proxy_get_version(shooter_), 0,
                         output_, buffer_);
  Dispatch("the screen shot");
}

Image WestonScreenCapture::Capture(int x, int y, int width, int height) {
  Shoot();
  Image image{x, y, width, height, {}};
  // Zero is black, so the loops can simply skip what lies outside the output. With x = -2 and
  // width 4, columns 0 and 1 stay black and column 2 reads screen column 0.
  image.pixels.assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
  for (int row = 0; row < height; ++row) {
    const int screen_y = y + row;
    if (screen_y < 0 || screen_y >= output_height_)
      continue;
    for (int col = 0; col < width; ++col) {
      const int screen_x = x + col;
      if (screen_x < 0 || screen_x >= output_width_)
        continue;
      // The image is indexed by its own width, the buffer by the output's. The mask drops the top
      // byte, which XRGB8888 leaves undefined.
      image.pixels[static_cast<std::size_t>(row * width + col)] =
          pixels_[static_cast<std::size_t>(screen_y) * static_cast<std::size_t>(output_width_) +
                  static_cast<std::size_t>(screen_x)] &
          0xFFFFFFu;
    }
  }
  return image;
}

}  // namespace testsupport
