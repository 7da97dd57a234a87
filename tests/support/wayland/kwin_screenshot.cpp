/*
 * Takes pictures by calling the compositor's D-Bus screenshot method with the write end of a pipe,
 * into which the raw pixels come. CaptureArea builds and sends the call, gives up its own copies
 * of the write end, drains the pipe, and only then takes the reply, whose dictionary says how the
 * bytes are laid out. That order matters: the pipe ends only once no writer is left. Each failure
 * is thrown as a std::runtime_error, and the wrappers for messages, calls and descriptors release
 * what was opened on the way.
 */
#include "tests/support/wayland/kwin_screenshot.h"

#include <dbus/dbus.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

namespace testsupport {
namespace {

constexpr const char* kService = "org.kde.KWin";
constexpr const char* kObject = "/org/kde/KWin/ScreenShot2";
constexpr const char* kInterface = "org.kde.KWin.ScreenShot2";
constexpr int kTimeoutMs = 5000;
// QImage's formats whose pixels are one native 0xAARRGGBB word each.
constexpr std::uint32_t kRgb32 = 4, kArgb32 = 5, kArgb32Premultiplied = 6;

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("KWin screenshot: " + what);
}

// Owns a DBusError, which must be initialised before libdbus writes to it and freed afterwards.
// Text() also copes with a call that failed without setting it.
class BusError {
 public:
  BusError() { dbus_error_init(&error_); }
  ~BusError() { dbus_error_free(&error_); }
  BusError(const BusError&) = delete;
  BusError& operator=(const BusError&) = delete;
  DBusError* get() { return &error_; }
  std::string Text() const {
    return dbus_error_is_set(&error_) ? std::string(error_.name) + ": " + error_.message
                                      : std::string("no reason given");
  }

 private:
  DBusError error_;
};

struct UnrefMessage {
  void operator()(DBusMessage* message) const { dbus_message_unref(message); }
};
using Message = std::unique_ptr<DBusMessage, UnrefMessage>;

struct UnrefPendingCall {
  void operator()(DBusPendingCall* call) const { dbus_pending_call_unref(call); }
};
using PendingCall = std::unique_ptr<DBusPendingCall, UnrefPendingCall>;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  ~FileDescriptor() { Close(); }
  // The source is left with -1, so a descriptor moved out of MakePipe's pair is closed by one
  // owner only.
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&&) = delete;
  int get() const { return fd_; }
  // Resetting to -1 lets the destructor run after an early Close() without closing a number that
  // may by then belong to another file.
  void Close() {
    if (fd_ >= 0)
      close(fd_);
    fd_ = -1;
  }

 private:
  int fd_;
};

std::pair<FileDescriptor, FileDescriptor> MakePipe() {
  int fds[2];
  // With O_CLOEXEC a program executed by this process does not inherit the write end, which would
  // keep the pipe from ending.
  if (pipe2(fds, O_CLOEXEC) != 0)
    Fail("cannot make a pipe");
  return {FileDescriptor(fds[0]), FileDescriptor(fds[1])};
}

// Appends one {sv} entry. Containers are closed innermost first, the variant before the entry, as
// libdbus requires.
void AppendBoolOption(DBusMessageIter* options, const char* key, bool value) {
  DBusMessageIter entry, variant;
  // libdbus reads a 32-bit dbus_bool_t through the pointer it is given, so the address of a C++
  // bool would not do.
  const dbus_bool_t flag = value ? TRUE : FALSE;
  dbus_message_iter_open_container(options, DBUS_TYPE_DICT_ENTRY, nullptr, &entry);
  dbus_message_iter_append_basic(&entry, DBUS_TYPE_STRING, &key);
  dbus_message_iter_open_container(&entry, DBUS_TYPE_VARIANT, DBUS_TYPE_BOOLEAN_AS_STRING,
                                   &variant);
  dbus_message_iter_append_basic(&variant, DBUS_TYPE_BOOLEAN, &flag);
  dbus_message_iter_close_container(&entry, &variant);
  dbus_message_iter_close_container(options, &entry);
}

// Arguments go in the order of the method's signature: position, size, options, pipe. The message
// keeps its own duplicate of `pipe_fd`, so the caller still owns the original and must also drop
// the message before the pipe can end.
Message CaptureAreaCall(int x, int y, int width, int height, int pipe_fd) {
  Message call(dbus_message_new_method_call(kService, kObject, kInterface, "CaptureArea"));
  if (!call)
    Fail("out of memory");
  const dbus_int32_t left = x, top = y;
  const dbus_uint32_t columns = static_cast<dbus_uint32_t>(width);
  const dbus_uint32_t rows = static_cast<dbus_uint32_t>(height);
  DBusMessageIter args, options;
  dbus_message_iter_init_append(call.get(), &args);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &left);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_INT32, &top);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &columns);
  dbus_message_iter_append_basic(&args, DBUS_TYPE_UINT32, &rows);
  dbus_message_iter_open_container(&args, DBUS_TYPE_ARRAY, "{sv}", &options);
  AppendBoolOption(&options, "include-cursor", false);
  AppendBoolOption(&options, "native-resolution", true);
  dbus_message_iter_close_container(&args, &options);
  if (!dbus_message_iter_append_basic(&args, DBUS_TYPE_UNIX_FD, &pipe_fd))
    Fail("cannot pass the pipe (no file descriptor passing on this bus?)");
  return call;
}

// The picture's size and layout, from the reply's dictionary of results.
struct Layout {
  std::uint32_t width = 0, height = 0, stride = 0, format = 0;
};

// Gives nullopt for a variant that holds another type, so that ReadLayout can pass over results
// that are not unsigned numbers.
std::optional<std::uint32_t> UnsignedValue(DBusMessageIter* variant) {
  DBusMessageIter value;
  dbus_message_iter_recurse(variant, &value);
  if (dbus_message_iter_get_arg_type(&value) != DBUS_TYPE_UINT32)
    return std::nullopt;
  dbus_uint32_t number = 0;
  dbus_message_iter_get_basic(&value, &number);
  return number;
}

// A key that is missing from the reply leaves its field at 0. CaptureArea's size check and
// ToImage's format check then turn that into an error.
Layout ReadLayout(DBusMessage* reply) {
  DBusMessageIter results, entry;
  if (!dbus_message_iter_init(reply, &results) ||
      dbus_message_iter_get_arg_type(&results) != DBUS_TYPE_ARRAY)
    Fail("the reply holds no results");
  Layout layout;
  for (dbus_message_iter_recurse(&results, &entry);
       dbus_message_iter_get_arg_type(&entry) == DBUS_TYPE_DICT_ENTRY;
       dbus_message_iter_next(&entry)) {
    DBusMessageIter field;
    dbus_message_iter_recurse(&entry, &field);
    const char* key = nullptr;
    dbus_message_iter_get_basic(&field, &key);
    dbus_message_iter_next(&field);
    const auto number = UnsignedValue(&field);
    if (!number)
      continue;
    const std::string name = key;
    if (name == "width")
      layout.width = *number;
    else if (name == "height")
      layout.height = *number;
    else if (name == "stride")
      layout.stride = *number;
    else if (name == "format")
      layout.format = *number;
  }
  return layout;
}

// Everything written into the pipe until its last writer closes it.
std::vector<std::uint8_t> ReadToEnd(int fd) {
  std::vector<std::uint8_t> bytes;
  std::uint8_t chunk[65536];
  // One deadline covers the whole picture, so a writer that trickles bytes cannot extend the wait
  // with each chunk.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(kTimeoutMs);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    pollfd readable{fd, POLLIN, 0};
    // The time left is tested before poll() because a negative timeout would make it wait forever.
    // A writer closing its end also wakes poll(), and read() then returns 0.
    if (left.count() <= 0 || poll(&readable, 1, static_cast<int>(left.count())) <= 0)
      Fail("the picture did not arrive in time");
    const ssize_t count = read(fd, chunk, sizeof chunk);
    if (count < 0)
      Fail(std::string("reading the picture failed: ") + std::strerror(errno));
    if (count == 0)
      return bytes;
    bytes.insert(bytes.end(), chunk, chunk + count);
  }
}

// Blocks until the reply or the call's own timeout. libdbus delivers a timeout as an error message
// too, so both a refusal and a timeout leave through the check below.
Message WaitForReply(DBusPendingCall* call) {
  dbus_pending_call_block(call);
  Message reply(dbus_pending_call_steal_reply(call));
  if (!reply)
    Fail("no reply");
  BusError error;
  if (dbus_set_error_from_message(error.get(), reply.get()))
    Fail("the compositor refused: " + error.Text());
  return reply;
}

Image ToImage(int x, int y, const Layout& layout, const std::vector<std::uint8_t>& bytes) {
  if (layout.format != kRgb32 && layout.format != kArgb32 && layout.format != kArgb32Premultiplied)
    Fail("unexpected pixel format " + std::to_string(layout.format));
  // Rows may be padded, so the stride can exceed four bytes a pixel but not fall below it. A 73x41
  // picture needs a stride of at least 292, and with exactly that at least 11972 bytes.
  if (layout.stride < layout.width * 4 ||
      bytes.size() < static_cast<std::size_t>(layout.stride) * layout.height)
    Fail("the picture is shorter than its size says");
  Image image{x, y, static_cast<int>(layout.width), static_cast<int>(layout.height), {}};
  image.pixels.reserve(static_cast<std::size_t>(layout.width) * layout.height);
  for (std::uint32_t row = 0; row < layout.height; ++row) {
    // Rows start a stride apart, not a width apart; any padding at a row's end is skipped.
    const std::uint8_t* line = bytes.data() + static_cast<std::size_t>(row) * layout.stride;
    for (std::uint32_t column = 0; column < layout.width; ++column) {
      std::uint32_t pixel;
      // Copying avoids an unaligned read and keeps the native byte order that the accepted formats
      // have.
      std::memcpy(&pixel, line + column * 4, sizeof pixel);
      // The top byte is alpha or filler. Dropping it makes 0xFF336699 compare equal to 0x336699.
      image.pixels.push_back(pixel & 0xFFFFFFu);
    }
  }
  return image;
}

}  // namespace

// A private connection has to be closed explicitly before its last reference is dropped.
void KWinScreenshot::CloseConnection::operator()(DBusConnection* connection) const {
  dbus_connection_close(connection);
  dbus_connection_unref(connection);
}

KWinScreenshot::KWinScreenshot(const std::string& bus_address) {
  BusError error;
  // Private, so that closing it cannot disturb a connection shared with other users of libdbus in
  // this process.
  connection_.reset(dbus_connection_open_private(bus_address.c_str(), error.get()));
  if (!connection_)
    Fail("cannot connect to the session bus: " + error.Text());
  // Losing the bus should surface as a failed call; with this setting on, libdbus would end the
  // test process.
  dbus_connection_set_exit_on_disconnect(connection_.get(), FALSE);
  // A connection opened by address must introduce itself to the bus before its messages are
  // routed.
  if (!dbus_bus_register(connection_.get(), error.get()))
    Fail("cannot register on the session bus: " + error.Text());
  // Descriptor passing is agreed during authentication, so the answer is only meaningful after
  // registering.
  if (!dbus_connection_can_send_type(connection_.get(), DBUS_TYPE_UNIX_FD))
    Fail("the session bus does not pass file descriptors");
}

KWinScreenshot::~KWinScreenshot() = default;

Image KWinScreenshot::CaptureArea(int x, int y, int width, int height) {
  auto [read_end, write_end] = MakePipe();
  DBusPendingCall* raw_call = nullptr;
  {
    // The block ends the message's life once it is flushed, and with it the duplicate of the write
    // end it holds. Kept any longer, that duplicate would make ReadToEnd run into its deadline.
    const Message call = CaptureAreaCall(x, y, width, height, write_end.get());
    if (!dbus_connection_send_with_reply(connection_.get(), call.get(), &raw_call, kTimeoutMs) ||
        raw_call == nullptr)
      Fail("cannot send the request");
    dbus_connection_flush(connection_.get());
  }
  const PendingCall pending(raw_call);
  // The compositor holds the only writer left: the pipe ends when it has
  // written the picture, or given up.
  write_end.Close();
  // Reading comes before the reply because a pipe holds only so much: the writer of a larger
  // picture cannot finish until somebody drains it. After a refusal the pipe ends early, and
  // WaitForReply gives the reason.
  const auto bytes = ReadToEnd(read_end.get());
  const Message reply = WaitForReply(pending.get());
  const Layout layout = ReadLayout(reply.get());
  // Callers index the image by the area they asked for, so another size is an error here and not a
  // shifted picture.
  if (layout.width != static_cast<std::uint32_t>(width) ||
      layout.height != static_cast<std::uint32_t>(height))
    Fail("asked for " + std::to_string(width) + "x" + std::to_string(height) + ", got " +
         std::to_string(layout.width) + "x" + std::to_string(layout.height));
  return ToImage(x, y, layout, bytes);
}

}  // namespace testsupport
