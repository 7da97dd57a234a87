/*
 * Talks to a wlroots compositor as a plain Wayland client, to move a virtual pointer and to copy
 * parts of an output into images. Connecting binds the announced globals into one Connection,
 * whose listeners record the outputs and their logical places. Moves and captures first catch up
 * with those outputs, because coordinates are translated through them. In a capture, the buffer
 * event supplies shared memory and requests the copy, and a ready or failed event ends the wait.
 * Events are dispatched only while a call here waits for the compositor, and failures are thrown
 * as std::runtime_error.
 */
#include "tests/support/wayland/sway_wayland_client.h"

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>
#include <wayland-client.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <vector>

#include "sway_wlr_screencopy_unstable_v1_client.h"
#include "sway_wlr_virtual_pointer_unstable_v1_client.h"
#include "sway_xdg_output_unstable_v1_client.h"

namespace testsupport {
namespace {

using namespace std::chrono_literals;

// Limits the whole of one DispatchUntil wait, not the gap between two events.
constexpr auto kReplyTimeout = 5s;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("sway desktop: " + what);
}

// The destroy function is part of the type, so the deleter holds no state and an Owned pointer
// needs no deleter argument.
template <typename T, void (*Destroy)(T*)>
struct Destroyer {
  void operator()(T* proxy) const { Destroy(proxy); }
};
template <typename T, void (*Destroy)(T*)>
using Owned = std::unique_ptr<T, Destroyer<T, Destroy>>;

// The generated destroy functions are inline; these give them addresses.
void DestroySeat(wl_seat* seat) {
  wl_seat_destroy(seat);
}
void DestroyOutput(wl_output* output) {
  wl_output_destroy(output);
}
void DestroyShm(wl_shm* shm) {
  wl_shm_destroy(shm);
}
void DestroyRegistry(wl_registry* registry) {
  wl_registry_destroy(registry);
}
void DestroyPool(wl_shm_pool* pool) {
  wl_shm_pool_destroy(pool);
}
void DestroyBuffer(wl_buffer* buffer) {
  wl_buffer_destroy(buffer);
}
void DestroyPointerManager(zwlr_virtual_pointer_manager_v1* manager) {
  zwlr_virtual_pointer_manager_v1_destroy(manager);
}
void DestroyPointer(zwlr_virtual_pointer_v1* pointer) {
  zwlr_virtual_pointer_v1_destroy(pointer);
}
void DestroyScreencopy(zwlr_screencopy_manager_v1* manager) {
  zwlr_screencopy_manager_v1_destroy(manager);
}
void DestroyFrame(zwlr_screencopy_frame_v1* frame) {
  zwlr_screencopy_frame_v1_destroy(frame);
}
void DestroyOutputManager(zxdg_output_manager_v1* manager) {
  zxdg_output_manager_v1_destroy(manager);
}
void DestroyXdgOutput(zxdg_output_v1* output) {
  zxdg_output_v1_destroy(output);
}

// One monitor, and where it lies in the screen the compositor lays them out
// in; the position and size come with the output's description.
struct Output {
  // The registry's number for this output; OnGlobalRemove finds the output by it.
  std::uint32_t global = 0;
  Owned<wl_output, DestroyOutput> output;
  // Declared after `output` so that it is destroyed before the wl_output it describes.
  Owned<zxdg_output_v1, DestroyXdgOutput> description;
  // All zero until the logical position and size arrive; until then Holds refuses any area with a
  // positive size.
  int x = 0, y = 0, width = 0, height = 0;
  // The current mode's size, in the output's own pixels.
  int device_width = 0;

  // Device pixels per logical pixel: a mode 1200 wide shown as 800 logical gives 1.5. It is 1
  // while either width is unknown.
  double Scale() const { return width > 0 && device_width > 0 ? double(device_width) / width : 1; }
  // The far edges count as inside: on an output 800 wide at x 0, an area at 700 that is 100 wide
  // still fits.
  bool Holds(int left, int top, int w, int h) const {
    return left >= x && top >= y && left + w <= x + width && top + h <= y + height;
  }
};

void OnOutputGeometry(void*, wl_output*, std::int32_t, std::int32_t, std::int32_t, std::int32_t,
                      std::int32_t, const char*, const char*, std::int32_t) {}
void OnOutputMode(void* data, wl_output*, std::uint32_t flags, std::int32_t width, std::int32_t,
                  std::int32_t) {
  // An output may list several modes, and only the current one tells the size it is drawn at.
  if (flags & WL_OUTPUT_MODE_CURRENT)
    static_cast<Output*>(data)->device_width = width;
}
void OnOutputDone(void*, wl_output*) {}
void OnOutputScale(void*, wl_output*, std::int32_t) {}
void OnWlOutputName(void*, wl_output*, const char*) {}
void OnWlOutputDescription(void*, wl_output*, const char*) {}

// Handlers are matched to events by position. Outputs are bound at version 1, which sends only
// geometry and mode, so the other entries just fill their slots.
const wl_output_listener kWlOutputListener = {OnOutputGeometry, OnOutputMode,
                                              OnOutputDone,     OnOutputScale,
                                              OnWlOutputName,   OnWlOutputDescription};

void OnLogicalPosition(void* data, zxdg_output_v1*, std::int32_t x, std::int32_t y) {
  auto& output = *static_cast<Output*>(data);
  output.x = x;
  output.y = y;
}
void OnLogicalSize(void* data, zxdg_output_v1*, std::int32_t width, std::int32_t height) {
  auto& output = *static_cast<Output*>(data);
  output.width = width;
  output.height = height;
}
void OnDescriptionDone(void*, zxdg_output_v1*) {}
void OnOutputName(void*, zxdg_output_v1*, const char*) {}
void OnOutputDescription(void*, zxdg_output_v1*, const char*) {}

const zxdg_output_v1_listener kOutputListener = {
    OnLogicalPosition, OnLogicalSize, OnDescriptionDone, OnOutputName, OnOutputDescription};

// Shared memory the compositor copies a frame into, kept for the next
// capture of the same size.
struct ShmBuffer {
  std::uint32_t format = 0;
  int width = 0, height = 0, stride = 0;
  int fd = -1;
  // MAP_FAILED, not null, marks the absence of a mapping, as mmap itself reports it; the
  // destructor tests for the same value.
  void* data = MAP_FAILED;
  Owned<wl_shm_pool, DestroyPool> pool;
  Owned<wl_buffer, DestroyBuffer> buffer;

  ShmBuffer(wl_shm* shm, std::uint32_t format_, int width_, int height_, int stride_)
      : format(format_), width(width_), height(height_), stride(stride_) {
    const auto size = static_cast<std::size_t>(stride) * static_cast<std::size_t>(height);
    fd = memfd_create("hoverpulse-screencopy", MFD_CLOEXEC);
    // A new memfd is empty, and touching a mapping beyond the file's end would raise SIGBUS, so it
    // is grown to full size before it is mapped.
    if (fd < 0 || ftruncate(fd, static_cast<off_t>(size)) != 0)
      Fail("cannot make shared memory for a capture");
    data = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (data == MAP_FAILED)
      Fail("cannot map shared memory for a capture");
    // The compositor gets the same file through the pool, so what it writes shows up at `data`
    // without another copy.
    pool.reset(wl_shm_create_pool(shm, fd, static_cast<std::int32_t>(size)));
    buffer.reset(wl_shm_pool_create_buffer(pool.get(), 0, width, height, stride, format));
  }
  // The proxies need a live connection to be destroyed, which is why Connection drops its capture
  // buffer before disconnecting.
  ~ShmBuffer() {
    buffer.reset();
    pool.reset();
    if (data != MAP_FAILED)
      munmap(data, static_cast<std::size_t>(stride) * static_cast<std::size_t>(height));
    if (fd >= 0)
      close(fd);
  }
  // The descriptor and mapping are held raw, so a copy would unmap and close them twice.
  ShmBuffer(const ShmBuffer&) = delete;
  ShmBuffer& operator=(const ShmBuffer&) = delete;

  // A wl_buffer's format, size and stride are fixed when it is created, so a difference in any of
  // them calls for a new one.
  bool Fits(std::uint32_t format_, int width_, int height_, int stride_) const {
    return format == format_ && width == width_ && height == height_ && stride == stride_;
  }
  std::uint32_t Pixel(int x, int y) const {
    std::uint32_t value;
    // Four bytes a pixel, with rows `stride` bytes apart, which may be more than width * 4: with
    // stride 824, pixel (3, 2) starts at byte 1660.
    std::memcpy(&value, static_cast<const char*>(data) + y * stride + x * 4, sizeof value);
    return value;
  }
};

// What the compositor says about one frame being copied.
struct FrameState {
  wl_shm* shm = nullptr;
  // Points at the Connection's slot, so a buffer made during one capture outlives this state and
  // can serve the next.
  std::unique_ptr<ShmBuffer>* buffer = nullptr;
  zwlr_screencopy_frame_v1* frame = nullptr;
  bool y_inverted = false;
  bool ready = false;
  bool failed = false;
  std::string fault;
};

// The result is 0xRRGGBB and the top byte is dropped: 0x00332211 in XBGR8888 becomes 0x112233. Any
// format not named in the test takes the swapping path, so Readable must have admitted it first.
std::uint32_t ToRgb(std::uint32_t pixel, std::uint32_t format) {
  if (format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888)
    return pixel & 0xFFFFFFu;
  // XBGR8888 / ABGR8888: red in the low byte.
  return ((pixel & 0xFFu) << 16) | (pixel & 0xFF00u) | ((pixel >> 16) & 0xFFu);
}

// Every format listed has four bytes a pixel, as Pixel assumes, and a byte order ToRgb handles; a
// new one has to suit both.
bool Readable(std::uint32_t format) {
  return format == WL_SHM_FORMAT_XRGB8888 || format == WL_SHM_FORMAT_ARGB8888 ||
         format == WL_SHM_FORMAT_XBGR8888 || format == WL_SHM_FORMAT_ABGR8888;
}

// The compositor describes the buffer it needs, and copies nothing until the copy request below
// hands it one.
void OnFrameBuffer(void* data, zwlr_screencopy_frame_v1* frame, std::uint32_t format,
                   std::uint32_t width, std::uint32_t height, std::uint32_t stride) {
  auto& state = *static_cast<FrameState*>(data);
  if (!Readable(format)) {
    // No copy is requested on this path, so no ready or failed event would follow; setting
    // `failed` here is what ends CopyArea's wait.
    state.failed = true;
    state.fault = "the compositor offers an unknown pixel format " + std::to_string(format);
    return;
  }
  const int w = static_cast<int>(width), h = static_cast<int>(height);
  const int s = static_cast<int>(stride);
  auto& buffer = *state.buffer;
  // Replacing the buffer also destroys the old one. Its pixels are no longer needed, since
  // CopyArea has turned them into an image before it returns.
  if (buffer == nullptr || !buffer->Fits(format, w, h, s))
    buffer = std::make_unique<ShmBuffer>(state.shm, format, w, h, s);
  zwlr_screencopy_frame_v1_copy(frame, buffer->buffer.get());
}

// Sent before the ready event, so the row order is known by the time CopyArea reads pixels.
void OnFrameFlags(void* data, zwlr_screencopy_frame_v1*, std::uint32_t flags) {
  static_cast<FrameState*>(data)->y_inverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT);
}

// Only from this event on does the shared memory hold the complete frame.
void OnFrameReady(void* data, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t,
                  std::uint32_t) {
  static_cast<FrameState*>(data)->ready = true;
}

void OnFrameFailed(void* data, zwlr_screencopy_frame_v1*) {
  auto& state = *static_cast<FrameState*>(data);
  state.failed = true;
  state.fault = "the compositor could not copy the frame";
}

void OnFrameDamage(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t,
                   std::uint32_t) {}
void OnFrameDmabuf(void*, zwlr_screencopy_frame_v1*, std::uint32_t, std::uint32_t, std::uint32_t) {}
void OnFrameBufferDone(void*, zwlr_screencopy_frame_v1*) {}

// In the order of the protocol's events. Screencopy is bound at version 1, which sends only the
// first four; the rest fill their slots.
const zwlr_screencopy_frame_v1_listener kFrameListener = {
    OnFrameBuffer, OnFrameFlags,  OnFrameReady,      OnFrameFailed,
    OnFrameDamage, OnFrameDmabuf, OnFrameBufferDone,
};

}  // namespace

struct SwayWaylandClient::Connection {
  wl_display* display = nullptr;
  Owned<wl_registry, DestroyRegistry> registry;
  Owned<wl_seat, DestroySeat> seat;
  Owned<wl_shm, DestroyShm> shm;
  Owned<zxdg_output_manager_v1, DestroyOutputManager> output_manager;
  // Held by pointer because the listeners keep each Output's address, which must not change when
  // the vector grows.
  std::vector<std::unique_ptr<Output>> outputs;
  Owned<zwlr_virtual_pointer_manager_v1, DestroyPointerManager> pointer_manager;
  Owned<zwlr_screencopy_manager_v1, DestroyScreencopy> screencopy;
  Owned<zwlr_virtual_pointer_v1, DestroyPointer> pointer;
  std::unique_ptr<ShmBuffer> capture_buffer;

  // Every proxy must go before wl_display_disconnect. Members are destroyed only after this body
  // has run, which would be too late, so they are released here by hand, users before what they
  // were made from.
  ~Connection() {
    capture_buffer.reset();
    pointer.reset();
    screencopy.reset();
    pointer_manager.reset();
    outputs.clear();
    output_manager.reset();
    shm.reset();
    seat.reset();
    registry.reset();
    if (display != nullptr)
      wl_display_disconnect(display);
  }

  void Flush() {
    while (wl_display_flush(display) < 0) {
      // EAGAIN means the socket is full: wait up to 100 ms for room, then try again. Any other
      // error is final.
      if (errno != EAGAIN)
        Fail("the compositor's connection broke");
      pollfd pfd{wl_display_get_fd(display), POLLOUT, 0};
      poll(&pfd, 1, 100);
    }
  }

  // Reads and dispatches events until `done` holds.
  template <typename Predicate>
  void DispatchUntil(Predicate done, const char* waiting_for) {
    const auto deadline = std::chrono::steady_clock::now() + kReplyTimeout;
    while (!done()) {
      // Events already queued by an earlier read come first; the awaited one may be among them,
      // and polling the socket would not reveal it.
      if (wl_display_dispatch_pending(display) < 0)
        Fail(std::string("the compositor's connection broke waiting for ") + waiting_for);
      if (done())
        return;
      // Reading can be announced only while the queue is empty, so it is drained until this
      // succeeds. From then on the announcement must be ended, by wl_display_read_events or
      // wl_display_cancel_read.
      while (wl_display_prepare_read(display) != 0)
        wl_display_dispatch_pending(display);
      // Requests still buffered on our side have to go out before sleeping, or the compositor
      // would have nothing to answer.
      Flush();
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          deadline - std::chrono::steady_clock::now());
      pollfd pfd{wl_display_get_fd(display), POLLIN, 0};
      if (left.count() <= 0 || poll(&pfd, 1, static_cast<int>(left.count())) <= 0) {
        wl_display_cancel_read(display);
        Fail(std::string("the compositor did not answer in time: ") + waiting_for);
      }
      // This only queues the events; the next turn of the loop dispatches them.
      if (wl_display_read_events(display) < 0)
        Fail(std::string("the compositor's connection broke waiting for ") + waiting_for);
    }
  }

  // Returns once the compositor has handled every request sent before it, with the events it sent
  // meanwhile dispatched.
  void Roundtrip() {
    if (wl_display_roundtrip(display) < 0)
      Fail("the compositor's connection broke");
  }

  void Describe(Output& output) {
    // Does nothing if already described. It also does nothing while the manager is unknown, since
    // the registry may announce an output first; CatchUp then asks again.
    if (output.description || !output_manager)
      return;
    output.description.reset(
        zxdg_output_manager_v1_get_xdg_output(output_manager.get(), output.output.get()));
    zxdg_output_v1_add_listener(output.description.get(), &kOutputListener, &output);
  }

  // Monitors come and go, and change size, while the desktop runs: what
  // they are now.
  void CatchUp() {
    // The first round trip takes in outputs that came, went or changed; the second brings the
    // positions and sizes of those just asked about.
    Roundtrip();
    for (auto& output : outputs)
      Describe(*output);
    Roundtrip();
  }

  // An area that spans two outputs fails even if together they cover it, because a frame is copied
  // from a single output.
  const Output& OutputHolding(int x, int y, int width, int height) const {
    for (const auto& output : outputs) {
      if (output->Holds(x, y, width, height))
        return *output;
    }
    Fail("no single output holds the area " + std::to_string(width) + "x" + std::to_string(height) +
         "+" + std::to_string(x) + "+" + std::to_string(y));
  }

  // The smallest rectangle around every output: the compositor maps an
  // absolute pointer position onto it.
  struct Layout {
    int x, y, width, height;
  };
  Layout Bounds() const {
    // The limits start inside out, so the first output sets all four. Outputs of 800x600 at 0,0
    // and 1024x768 at 800,0 give 0,0 1824x768.
    int left = std::numeric_limits<int>::max(), top = left;
    int right = std::numeric_limits<int>::min(), bottom = right;
    for (const auto& output : outputs) {
      left = std::min(left, output->x);
      top = std::min(top, output->y);
      right = std::max(right, output->x + output->width);
      bottom = std::max(bottom, output->y + output->height);
    }
    // Outputs whose sizes have not arrived span nothing and fail here like an empty list, so the
    // layout returned is never zero in width or height.
    if (outputs.empty() || right <= left || bottom <= top)
      Fail("the compositor shows no output");
    return {left, top, right - left, bottom - top};
  }
};

namespace {

// Runs for each global the compositor announces, at connection and later. The first seat is kept
// and further ones are ignored, while every output is added.
void OnGlobal(void* data, wl_registry* registry, std::uint32_t name, const char* interface,
              std::uint32_t) {
  auto& c = *static_cast<SwayWaylandClient::Connection*>(data);
  const std::string wanted(interface);
  if (wanted == wl_seat_interface.name && !c.seat) {
    c.seat.reset(static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1)));
  } else if (wanted == wl_output_interface.name) {
    auto output = std::make_unique<Output>();
    output->global = name;
    output->output.reset(
        static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1)));
    wl_output_add_listener(output->output.get(), &kWlOutputListener, output.get());
    c.Describe(*output);
    c.outputs.push_back(std::move(output));
  } else if (wanted == zxdg_output_manager_v1_interface.name) {
    c.output_manager.reset(static_cast<zxdg_output_manager_v1*>(
        wl_registry_bind(registry, name, &zxdg_output_manager_v1_interface, 1)));
  } else if (wanted == wl_shm_interface.name) {
    c.shm.reset(static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1)));
  } else if (wanted == zwlr_virtual_pointer_manager_v1_interface.name) {
    c.pointer_manager.reset(static_cast<zwlr_virtual_pointer_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1)));
  } else if (wanted == zwlr_screencopy_manager_v1_interface.name) {
    // Version 1: the shared-memory buffer is all it offers, and all we use.
    c.screencopy.reset(static_cast<zwlr_screencopy_manager_v1*>(
        wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1)));
  }
}

// The number may belong to any kind of global; one that is not an output matches nothing here.
void OnGlobalRemove(void* data, wl_registry*, std::uint32_t name) {
  auto& outputs = static_cast<SwayWaylandClient::Connection*>(data)->outputs;
  std::erase_if(outputs, [&](const auto& output) { return output->global == name; });
}

const wl_registry_listener kRegistryListener = {OnGlobal, OnGlobalRemove};

}  // namespace

SwayWaylandClient::SwayWaylandClient(const std::string& socket)
    : connection_(std::make_unique<Connection>()) {
  Connection& c = *connection_;
  c.display = wl_display_connect(socket.c_str());
  if (c.display == nullptr)
    Fail("cannot connect to the compositor at " + socket);
  c.registry.reset(wl_display_get_registry(c.display));
  wl_registry_add_listener(c.registry.get(), &kRegistryListener, &c);
  // The registry announces all existing globals in answer to its creation, so after one round trip
  // a missing one is truly not offered.
  c.Roundtrip();
  if (!c.seat || c.outputs.empty() || !c.shm)
    Fail("the compositor offers no seat, output or shared memory");
  if (!c.output_manager)
    Fail("the compositor does not tell where its outputs lie (zxdg_output_manager_v1)");
  if (!c.pointer_manager)
    Fail("the compositor offers no virtual pointer (zwlr_virtual_pointer_manager_v1)");
  if (!c.screencopy)
    Fail("the compositor offers no screen copy (zwlr_screencopy_manager_v1)");
  // Needs both the manager and the seat, so it comes after the checks above. The pointer is kept
  // for the life of the connection and every move uses it.
  c.pointer.reset(zwlr_virtual_pointer_manager_v1_create_virtual_pointer(c.pointer_manager.get(),
                                                                         c.seat.get()));
  c.CatchUp();
}

// Defined here because destroying the unique_ptr needs the complete Connection, which the header
// only declares.
SwayWaylandClient::~SwayWaylandClient() = default;

void SwayWaylandClient::MovePointer(int x, int y) {
  Connection& c = *connection_;
  c.CatchUp();
  const auto layout = c.Bounds();
  const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
      std::chrono::steady_clock::now().time_since_epoch());
  // The position is sent as an offset into the layout together with the layout's size: with a
  // layout starting at x -800, x -300 is sent as 500. The offsets are unsigned, so the point must
  // not lie left of or above the layout.
  zwlr_virtual_pointer_v1_motion_absolute(
      c.pointer.get(), static_cast<std::uint32_t>(now.count()),
      static_cast<std::uint32_t>(x - layout.x), static_cast<std::uint32_t>(y - layout.y),
      static_cast<std::uint32_t>(layout.width), static_cast<std::uint32_t>(layout.height));
  // Pointer events are grouped into frames; this one closes the group holding the motion.
  zwlr_virtual_pointer_v1_frame(c.pointer.get());
  c.Roundtrip();
}

// The compositor copies a logical area of a scaled output as the output's
// own pixels: scale times as many each way.
SwayWaylandClient::DeviceCopy SwayWaylandClient::CopyArea(int x, int y, int width, int height) {
  Connection& c = *connection_;
  c.CatchUp();
  const Output& output = c.OutputHolding(x, y, width, height);
  FrameState state;
  state.shm = c.shm.get();
  state.buffer = &c.capture_buffer;
  // Declared after `state`, so the frame and its listener are gone before the state they point to.
  Owned<zwlr_screencopy_frame_v1, DestroyFrame> frame(
      zwlr_screencopy_manager_v1_capture_output_region(c.screencopy.get(), 0, output.output.get(),
                                                       x - output.x, y - output.y, width, height));
  zwlr_screencopy_frame_v1_add_listener(frame.get(), &kFrameListener, &state);
  c.Flush();
  c.DispatchUntil([&] { return state.ready || state.failed; }, "a screen copy");
  if (state.failed)
    Fail(state.fault);
  // A ready event follows only a requested copy, and OnFrameBuffer fills this slot before
  // requesting one.
  const ShmBuffer& buffer = *c.capture_buffer;
  if (buffer.width < width || buffer.height < height)
    Fail("the screen copy is smaller than asked");
  // The compositor takes the output's pixel the area's corner falls in.
  DeviceCopy copy;
  copy.scale = output.Scale();
  copy.output_x = output.x;
  copy.output_y = output.y;
  // The image's corner is in device pixels from the output's own corner: at scale 1.5, an area 101
  // logical pixels in starts at floor(151.5) = 151.
  copy.image = {static_cast<int>(std::floor((x - output.x) * copy.scale)),
                static_cast<int>(std::floor((y - output.y) * copy.scale)),
                buffer.width,
                buffer.height,
                {}};
  copy.image.pixels.reserve(static_cast<std::size_t>(buffer.width) *
                            static_cast<std::size_t>(buffer.height));
  for (int row = 0; row < buffer.height; ++row) {
    // An inverted frame stores its bottom row first: with 72 rows, the top one is read from row
    // 71.
    const int source_row = state.y_inverted ? buffer.height - 1 - row : row;
    for (int col = 0; col < buffer.width; ++col)
      copy.image.pixels.push_back(ToRgb(buffer.Pixel(col, source_row), buffer.format));
  }
  return copy;
}

Image SwayWaylandClient::CaptureDevicePixels(int x, int y, int width, int height) {
  return CopyArea(x, y, width, height).image;
}

// On a scaled output, each logical pixel is the output's pixel its centre
// falls in, whatever area is asked for.
Image SwayWaylandClient::Capture(int x, int y, int width, int height) {
  const DeviceCopy copy = CopyArea(x, y, width, height);
  // Finds where a logical pixel's centre lies in the copy. At scale 1.5 with the copy starting at
  // 151, logical 101 gives floor(152.25) = 152, so index 1. At scale 1 each pixel maps to itself.
  // Clamping keeps rounding at the edges inside the copy.
  const auto device = [&](int logical, int output_origin, int copy_origin, int size) {
    const int at = static_cast<int>(std::floor((logical - output_origin + 0.5) * copy.scale));
    return std::clamp(at - copy_origin, 0, size - 1);
  };
  Image image{x, y, width, height, {}};
  image.pixels.reserve(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  for (int row = 0; row < height; ++row) {
    const int source_row = device(y + row, copy.output_y, copy.image.y, copy.image.height);
    for (int col = 0; col < width; ++col) {
      const int source_col = device(x + col, copy.output_x, copy.image.x, copy.image.width);
      image.pixels.push_back(
          copy.image.pixels[static_cast<std::size_t>(source_row * copy.image.width + source_col)]);
    }
  }
  return image;
}

}  // namespace testsupport
