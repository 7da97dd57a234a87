/*
 * Runs a private X session for a test and offers helpers to drive and inspect it. The constructor
 * goes one of two ways: it starts a whole Wayland desktop and connects to its Xwayland, or it
 * starts an X server of its own (Xvfb, or Xwayland on a headless weston), followed by an optional
 * window manager and compositing manager. Pointer motion and screen capture go to the desktop
 * object when there is one, otherwise through XTest and XGetImage. The free functions need just a
 * Display: they find windows, read properties and send window manager messages. Waiting is done by
 * polling against a deadline.
 */
#include "tests/support/x_session.h"

#include <X11/Xatom.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xfixes.h>
#include <X11/extensions/shapeconst.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <stdexcept>
#include <thread>

#include "tests/support/spawn_process.h"

namespace testsupport {
namespace {

[[noreturn]] void Fail(const std::string& what) {
  throw std::runtime_error("XSession: " + what);
}

// Asks with SIGTERM, checks 200 times at 5 ms intervals, about a second, then kills and waits. The
// child is reaped and its id set to -1, so a second call does nothing. Ids of zero or below must
// not reach kill, where they address process groups.
void StopProcess(pid_t& pid) {
  if (pid <= 0)
    return;
  kill(pid, SIGTERM);
  for (int i = 0; i < 200; ++i) {
    if (waitpid(pid, nullptr, WNOHANG) == pid) {
      pid = -1;
      return;
    }
    std::this_thread::sleep_for(5ms);
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  pid = -1;
}

std::string ReadLine(int fd, std::chrono::milliseconds timeout) {
  std::string line;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (line.empty() || line.back() != '\n') {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0)
      Fail("X server did not report its display in time");
    pollfd pfd{fd, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline test, which decides whether to
    // give up.
    if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0)
      continue;
    char c;
    // The read returns nothing once all copies of the write end are closed, which is how a server
    // that died shows itself.
    if (read(fd, &c, 1) != 1)
      Fail("X server exited before reporting its display");
    line.push_back(c);
  }
  line.pop_back();
  return line;
}

constexpr const char* kMarkerName = "HOVERPULSE_TEST_SESSION";

// Process id, running count and random number, such as 4321-2-987654 for the second session of
// process 4321. The count separates sessions of one process, the random part processes that got
// the same id at different times.
std::string MakeMarker() {
  static int sessions = 0;
  std::random_device random;
  return std::to_string(getpid()) + "-" + std::to_string(++sessions) + "-" +
         std::to_string(random());
}

// No interference from the user's own set-up (window manager config, themes).
std::string MakePrivateConfigDir() {
  // mkdtemp writes the chosen name over the X's, so the template has to be a writable array.
  char templ[] = "/tmp/hoverpulse-wm-XXXXXX";
  if (mkdtemp(templ) == nullptr)
    Fail("cannot create a config folder");
  return templ;
}

}  // namespace

// Takes screen coordinates, not offsets into the image. In an image taken at (100, 50) and 20
// wide, the point (103, 52) is pixel 2 * 20 + 3 = 43.
std::uint32_t Image::At(int screen_x, int screen_y) const {
  if (!Contains(screen_x, screen_y))
    throw std::out_of_range("Image::At outside the image");
  return pixels[static_cast<std::size_t>((screen_y - y) * width + (screen_x - x))];
}

// Right and bottom edges are exclusive: from x = 100 with width 20, columns 100 to 119 are inside.
bool Image::Contains(int screen_x, int screen_y) const {
  return screen_x >= x && screen_x < x + width && screen_y >= y && screen_y < y + height;
}

XSession::XSession(const XSessionOptions& options) : options_(options), marker_(MakeMarker()) {
  // A Wayland desktop brings its own window management and compositing, so the options for those
  // two are not looked at on this way.
  if (options_.wayland != Wayland::kNone) {
    StartWaylandDesktop();
    return;
  }
  StartServer();
  if (options_.window_manager) {
    StartWindowManager();
    WaitForWindowManager();
  }
  if (options_.compositor)
    StartCompositor();
}

// Clients go before what they are connected to: our connection, the two managers, the X server,
// then weston beneath it. The folders come last, as the runtime folder holds the socket weston
// listens on.
XSession::~XSession() {
  if (display_ != nullptr)
    XCloseDisplay(display_);
  StopProcess(compositor_pid_);
  window_manager_.reset();
  StopProcess(server_pid_);
  StopProcess(wayland_pid_);
  desktop_.reset();
  std::error_code ignored;
  for (const std::string& folder : {wm_config_dir_, runtime_dir_}) {
    if (!folder.empty())
      std::filesystem::remove_all(folder, ignored);
  }
}

constexpr const char* kWaylandSocket = "hoverpulse-wayland";

void XSession::StartWayland() {
  runtime_dir_ = MakePrivateConfigDir();
  // The display variables are removed so that weston does not see the session the test was started
  // from. An idle time of 0 keeps the screen from fading out during a long test.
  wayland_pid_ = SpawnProcess(
      {"weston", "--backend=headless-backend.so", "--width=" + std::to_string(options_.width),
       "--height=" + std::to_string(options_.height), std::string("--socket=") + kWaylandSocket,
       "--idle-time=0"},
      {.set = {{kMarkerName, marker_}, {"XDG_RUNTIME_DIR", runtime_dir_}},
       .unset = {"DISPLAY", "WAYLAND_DISPLAY"},
       .output = Stream::Null(),
       .errors = Stream::Null(),
       .ends_with_test = true});
  if (wayland_pid_ < 0)
    Fail("fork failed");
  const std::string socket_path = runtime_dir_ + "/" + kWaylandSocket;
  // The socket file is the only sign waited for, so a weston that exits early shows up as the 20
  // seconds running out.
  if (!WaitUntil([&] { return access(socket_path.c_str(), F_OK) == 0; }, 20s, 10ms))
    Fail("the Wayland compositor did not start (is weston installed?)");
}

void XSession::StartWaylandDesktop() {
  // The qualification is needed: inside the class, the plain name would find this method instead
  // of the free function.
  desktop_ = testsupport::StartWaylandDesktop(options_.wayland, options_.width, options_.height,
                                              {{kMarkerName, marker_}});
  display_name_ = desktop_->XDisplayName();
  // Set in this process, and before connecting, because XOpenDisplay itself looks up XAUTHORITY in
  // the environment.
  for (const auto& [name, value] : desktop_->XClientEnvironment())
    setenv(name.c_str(), value.c_str(), 1);
  display_ = XOpenDisplay(display_name_.c_str());
  if (display_ == nullptr)
    Fail("cannot connect to the Wayland desktop's Xwayland at " + display_name_);
}

void XSession::StartServer() {
  if (options_.xwayland)
    StartWayland();
  int fds[2];
  // Both ends close on exec, so the server gets the write end only because it is passed as the
  // kept descriptor.
  if (pipe2(fds, O_CLOEXEC) != 0)
    Fail("pipe failed");
  server_pid_ = SpawnProcess(ServerCommand(fds[1]), {.set = ServerEnvironment(),
                                                     .output = Stream::Null(),
                                                     .errors = Stream::Null(),
                                                     .kept_descriptor = fds[1],
                                                     .ends_with_test = true});
  if (server_pid_ < 0)
    Fail("fork failed");
  // Our copy of the write end must close before the read. While it is open the pipe cannot end,
  // and a server that died would cost the full 20 seconds.
  close(fds[1]);
  const std::string number = ReadLine(fds[0], 20s);
  close(fds[0]);
  // The server picks a free display and reports the bare number, so "99" becomes ":99".
  display_name_ = ":" + number;
  display_ = XOpenDisplay(display_name_.c_str());
  if (display_ == nullptr)
    Fail("cannot connect to " + display_name_);
}

// The X server reports its display number on `report_fd`.
std::vector<std::string> XSession::ServerCommand(int report_fd) const {
  const std::string fd_arg = std::to_string(report_fd);
  if (options_.xwayland)
    return {"Xwayland", "-rootless", "-displayfd", fd_arg, "-nolisten", "tcp", "-noreset"};
  // Xvfb wants the screen as one word: 1280, 720 and 24 give 1280x720x24.
  const std::string screen = std::to_string(options_.width) + "x" +
                             std::to_string(options_.height) + "x" + std::to_string(options_.depth);
  // Without -noreset the server would start afresh whenever its last client disconnects, losing
  // root properties and the like.
  return {"Xvfb",      "-displayfd", fd_arg,    "-screen",
          "0",         screen,       "-dpi",    std::to_string(options_.dpi),
          "-nolisten", "tcp",        "-noreset"};
}

Environment XSession::ServerEnvironment() const {
  Environment environment = {{kMarkerName, marker_}};
  if (options_.xwayland) {
    // The socket name is relative and is looked up in XDG_RUNTIME_DIR, so neither variable works
    // without the other.
    environment.emplace_back("XDG_RUNTIME_DIR", runtime_dir_);
    environment.emplace_back("WAYLAND_DISPLAY", kWaylandSocket);
  }
  return environment;
}

void XSession::StartWindowManager() {
  wm_config_dir_ = MakePrivateConfigDir();
  std::vector<std::string> command = options_.window_manager_command;
  if (command.empty())
    command = {"openbox", "--sm-disable"};
  // In a process group of its own, with whatever it starts: a session bus
  // from dbus-run-session would outlive a manager stopped alone.
  window_manager_.emplace();
  window_manager_->Start(command,
                         {{"DISPLAY", display_name_},
                          {"HOME", wm_config_dir_},
                          {"XDG_CONFIG_HOME", wm_config_dir_},
                          {kMarkerName, marker_}},
                         {}, "/dev/null");
}

// Waits in two stages: first for the property by which a manager announces itself on the root
// window, then for proof that it really frames a window.
void XSession::WaitForWindowManager() {
  const Atom check = XInternAtom(display_, "_NET_SUPPORTING_WM_CHECK", False);
  const bool ready = WaitUntil(
      [&] {
        Atom type;
        int format;
        unsigned long count, after;
        unsigned char* data = nullptr;
        // Asking for type WINDOW makes a property of another type come back with no items, so the
        // count stays 0. Data may be allocated even then, hence the separate test before freeing.
        XGetWindowProperty(display_, Root(), check, 0, 1, False, XA_WINDOW, &type, &format, &count,
                           &after, &data);
        const bool present = data != nullptr && count == 1;
        if (data != nullptr)
          XFree(data);
        return present;
      },
      20s, 10ms);
  if (!ready)
    Fail("window manager did not start");
  if (!FramesAProbeWindow())
    Fail("window manager does not frame windows");
}

// The check window appears a moment before the manager handles map requests,
// and one that comes meanwhile is lost: a window mapped then stays unmapped
// for good. So a probe is mapped, again now and then, until it is framed;
// then it goes, and the manager is left with no client.
bool XSession::FramesAProbeWindow() {
  const ::Window probe = XCreateSimpleWindow(display_, Root(), 0, 0, 10, 10, 0, 0, 0);
  const auto framed = [&] {
    ::Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display_, probe, &root, &parent, &children, &count);
    if (children != nullptr)
      XFree(children);
    // A reparenting manager puts the window into a frame, so its parent stops being the root. A
    // manager that never reparents does not pass this test.
    return parent != Root();
  };
  bool ready = false;
  // Forty attempts of up to 500 ms each make about 20 seconds in all.
  for (int attempt = 0; attempt < 40 && !ready; ++attempt) {
    XMapWindow(display_, probe);
    XSync(display_, False);
    ready = WaitUntil(framed, 500ms, 10ms);
  }
  XDestroyWindow(display_, probe);
  XSync(display_, False);
  // Waits until the manager has dropped the probe from its client list, so that it is not mistaken
  // for a window of the test. A missing property reads as empty too.
  const bool unmanaged = WaitUntil(
      [&] { return ReadCardinalProperty(display_, Root(), "_NET_CLIENT_LIST").empty(); }, 5s, 10ms);
  return ready && unmanaged;
}

std::string XSession::MarkerEntry() const {
  return std::string(kMarkerName) + "=" + marker_;
}

// Changes this process's own environment, so it affects connections opened and programs started
// from then on.
void XSession::ExportDisplay() const {
  setenv("DISPLAY", display_name_.c_str(), 1);
}

std::vector<std::pair<std::string, std::string>> XSession::ClientEnvironment() const {
  std::vector<std::pair<std::string, std::string>> environment{{"DISPLAY", display_name_}};
  if (desktop_ != nullptr) {
    const auto extra = desktop_->XClientEnvironment();
    environment.insert(environment.end(), extra.begin(), extra.end());
  }
  return environment;
}

::Window XSession::Root() const {
  return DefaultRootWindow(display_);
}

// A plain X session answers false, as does a desktop that leaves moving to the window's own
// requests.
bool XSession::MoveWindowsOfClass(const std::string& wm_class, int x, int y) {
  return desktop_ != nullptr && desktop_->MoveWindowsOfClass(wm_class, x, y);
}

bool XSession::RunDesktopCommand(const std::string& command) {
  return desktop_ != nullptr && desktop_->RunCommand(command);
}

void XSession::MovePointer(int x, int y) {
  if (desktop_ != nullptr) {
    desktop_->MovePointer(x, y);
    return;
  }
  // The last argument is a delay, and CurrentTime is 0, so the motion happens at once. After the
  // sync the server has handled it, but other clients may not have processed their events yet.
  XTestFakeMotionEvent(display_, 0, x, y, CurrentTime);
  XSync(display_, False);
}

void XSession::PressButton(unsigned button) {
  XTestFakeButtonEvent(display_, button, True, CurrentTime);
  XSync(display_, False);
}

void XSession::ReleaseButton(unsigned button) {
  XTestFakeButtonEvent(display_, button, False, CurrentTime);
  XSync(display_, False);
}

void XSession::Click(unsigned button) {
  PressButton(button);
  ReleaseButton(button);
}

// Presses the key that carries the symbol, without modifiers: asked for a capital A, it types a
// small one unless Shift is already held.
void XSession::TapKey(unsigned long keysym) {
  const KeyCode code = XKeysymToKeycode(display_, keysym);
  XTestFakeKeyEvent(display_, code, True, CurrentTime);
  XTestFakeKeyEvent(display_, code, False, CurrentTime);
  XSync(display_, False);
}

Image XSession::Capture(int x, int y, int width, int height) const {
  if (desktop_ != nullptr)
    return desktop_->Capture(x, y, width, height);
  // The rectangle must lie within the root window, otherwise the server answers with an error;
  // nothing is clipped on this way.
  XImage* raw = XGetImage(display_, Root(), x, y, static_cast<unsigned>(width),
                          static_cast<unsigned>(height), AllPlanes, ZPixmap);
  if (raw == nullptr)
    Fail("XGetImage failed");
  Image image{x, y, width, height, {}};
  image.pixels.reserve(static_cast<std::size_t>(width * height));
  for (int row = 0; row < height; ++row) {
    for (int col = 0; col < width; ++col) {
      // The mask keeps the 24 colour bits, so that pixels compare equal whatever the top byte
      // holds.
      image.pixels.push_back(static_cast<std::uint32_t>(XGetPixel(raw, col, row)) & 0xFFFFFFu);
    }
  }
  XDestroyImage(raw);
  return image;
}

// Ends the server as a crash would, with no chance to tidy up. Ids and connection are reset so
// that the destructor skips them; methods that use the connection must not be called afterwards.
void XSession::KillServer() {
  // Our own connection would die with the server and take the test with it.
  if (display_ != nullptr) {
    XCloseDisplay(display_);
    display_ = nullptr;
  }
  if (server_pid_ > 0) {
    kill(server_pid_, SIGKILL);
    waitpid(server_pid_, nullptr, 0);
    server_pid_ = -1;
  }
  if (compositor_pid_ > 0) {
    kill(compositor_pid_, SIGKILL);
    waitpid(compositor_pid_, nullptr, 0);
    compositor_pid_ = -1;
  }
  window_manager_.reset();
}

void XSession::StopWindowManager() {
  window_manager_.reset();
}

// A compositing manager shows its presence by owning the selection _NET_WM_CM_Sn, n being the
// screen number, here 0.
bool XSession::CompositorSelectionOwned() const {
  const Atom selection = XInternAtom(display_, "_NET_WM_CM_S0", False);
  return XGetSelectionOwner(display_, selection) != None;
}

void XSession::StartCompositor() {
  if (compositor_pid_ > 0)
    return;
  std::vector<std::string> command = options_.compositor_command;
  if (command.empty())
    command = {"xcompmgr", "-n"};
  compositor_pid_ =
      SpawnProcess(command, {.set = {{kMarkerName, marker_}, {"DISPLAY", display_name_}},
                             .output = Stream::Null(),
                             .errors = Stream::Null(),
                             .ends_with_test = true});
  if (compositor_pid_ < 0)
    Fail("fork failed");
  bool exited = false;
  // The result is not needed, as the outcome is sorted out below. Checking for the child's exit in
  // each round ends the wait early when the command dies at once.
  WaitUntil(
      [&] {
        exited = waitpid(compositor_pid_, nullptr, WNOHANG) == compositor_pid_;
        return exited || CompositorSelectionOwned();
      },
      20s, 10ms);
  // The child has been reaped, so its id must be forgotten: a later StopProcess could otherwise
  // signal an unrelated process that got the same number.
  if (exited)
    compositor_pid_ = -1;
  if (exited || !CompositorSelectionOwned())
    Fail("compositing manager did not start (is " +
         (options_.compositor_command.empty() ? std::string("xcompmgr")
                                              : options_.compositor_command.front()) +
         " installed?)");
}

void XSession::StopCompositor() {
  if (compositor_pid_ <= 0)
    return;
  StopProcess(compositor_pid_);
  // The server drops the selection only once it notices the closed connection. Without this wait,
  // a StartCompositor right after could take the old owner for the new one.
  if (!WaitUntil([&] { return !CompositorSelectionOwned(); }, 20s, 10ms))
    Fail("compositing manager did not let go of its selection");
}

bool Installed(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::string folders = path != nullptr ? path : "/usr/bin:/bin";
  std::size_t start = 0;
  while (start <= folders.size()) {
    // The last folder has no colon after it, and min turns the "not found" value into the length.
    // For "/a:/b" start runs 0, 3, 6, and 6 is past the length of 5, which ends the loop.
    const std::size_t end = std::min(folders.find(':', start), folders.size());
    const std::string candidate = folders.substr(start, end - start) + "/" + program;
    if (access(candidate.c_str(), X_OK) == 0)
      return true;
    start = end + 1;
  }
  return false;
}

// The condition is tested before the clock, so it runs at least once even with a timeout of zero,
// and once more after the last sleep. A call can therefore outlast its timeout by a polling
// interval and the condition's own time.
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds timeout,
               std::chrono::milliseconds poll_every) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (true) {
    if (condition())
      return true;
    if (std::chrono::steady_clock::now() >= deadline)
      return false;
    std::this_thread::sleep_for(poll_every);
  }
}

namespace {

// Searches depth first and stops at the first match. A depth of 2 from the root covers top-level
// windows, their children and grandchildren, which reaches clients inside a manager's frame.
std::optional<::Window> FindNamedIn(Display* display, ::Window parent, const std::string& name,
                                    int depth) {
  ::Window root_return, parent_return;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, parent, &root_return, &parent_return, &children, &count)) {
    return std::nullopt;
  }
  std::optional<::Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    const auto title = ReadStringProperty(display, children[i], "WM_NAME");
    if (title && *title == name) {
      found = children[i];
    } else if (depth > 0) {
      found = FindNamedIn(display, children[i], name, depth - 1);
    }
  }
  if (children != nullptr)
    XFree(children);
  return found;
}

int IgnoreErrors(Display*, XErrorEvent*) {
  return 0;
}

}  // namespace

// X errors arrive late, so the first sync hands those of earlier requests to the old handler, and
// the destructor's sync catches those of the scope before restoring it. The handler belongs to the
// whole process, not one display, so nested scopes must end in reverse order.
IgnoredXErrors::IgnoredXErrors(Display* display) : display_(display) {
  XSync(display_, False);
  previous_ = XSetErrorHandler(IgnoreErrors);
}

IgnoredXErrors::~IgnoredXErrors() {
  XSync(display_, False);
  XSetErrorHandler(previous_);
}

std::optional<::Window> FindWindowByName(Display* display, const std::string& name,
                                         std::chrono::milliseconds timeout) {
  std::optional<::Window> found;
  // A window can vanish between being listed and being read, and Xlib's default handler would end
  // the process over that. Here the next round simply looks again.
  const IgnoredXErrors ignored(display);
  WaitUntil(
      [&] {
        found = FindNamedIn(display, DefaultRootWindow(display), name, 2);
        return found.has_value();
      },
      timeout, 10ms);
  return found;
}

ScreenRect ClientAreaOnScreen(Display* display, ::Window window) {
  XWindowAttributes attributes;
  XGetWindowAttributes(display, window, &attributes);
  int x = 0, y = 0;
  ::Window child;
  // The position in the attributes is relative to the parent, which may be a frame, so the
  // window's own corner is translated to the root. A client at (4, 20) in a frame at (100, 50)
  // gives (104, 70).
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return ScreenRect{x, y, attributes.width, attributes.height};
}

namespace {

// `window` is the one the message speaks of and `to` the one it is delivered to; they differ for
// requests to the window manager, which go to the root.
void SendClientMessage(Display* display, ::Window window, const char* type,
                       std::array<long, 5> data, ::Window to, long mask) {
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, type, False);
  // Xlib takes format 32 data as five longs, of which 32 bits each are sent.
  event.xclient.format = 32;
  for (std::size_t i = 0; i < data.size(); ++i)
    event.xclient.data.l[i] = data[i];
  XSendEvent(display, to, False, mask, &event);
  XSync(display, False);
}

void SendMoveResize(Display* display, ::Window client, long flags, int a, int b) {
  const long kNorthWest = NorthWestGravity;
  // Bits 8 and 9 mark x and y as given, 10 and 11 width and height, and the low byte holds the
  // gravity. A move thus sends 0x301 and a resize 0xC01, with the unused pair zero.
  const bool moving = flags & (1 << 8);
  SendClientMessage(
      display, client, "_NET_MOVERESIZE_WINDOW",
      {kNorthWest | flags, moving ? a : 0, moving ? b : 0, moving ? 0 : a, moving ? 0 : b},
      DefaultRootWindow(display), SubstructureRedirectMask | SubstructureNotifyMask);
}

}  // namespace

// Asks the client to close the window itself, so it may still exist on return. With an empty event
// mask the message goes to the client that created the window, whatever events it selected.
void SendDeleteWindow(Display* display, ::Window window) {
  SendClientMessage(
      display, window, "WM_PROTOCOLS",
      {static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False)), CurrentTime, 0, 0, 0},
      window, NoEventMask);
}

// With north-west gravity the position is that of the frame's corner, not of the client inside it.
void RequestFrameMove(Display* display, ::Window client, int x, int y) {
  SendMoveResize(display, client, (1 << 8) | (1 << 9), x, y);
}

void RequestClientResize(Display* display, ::Window client, int width, int height) {
  SendMoveResize(display, client, (1 << 10) | (1 << 11), width, height);
}

// Looks at the root's direct children alone, so a client that a manager has put into a frame is
// not found by its own class here.
std::optional<::Window> FindTopLevelByClass(Display* display, const std::string& instance,
                                            const std::string& class_name) {
  // WM_CLASS holds both names, each ended by a zero: "xterm" and "XTerm" make 12 bytes. The zeros
  // are appended as characters, since a string literal would stop at them.
  const std::string wanted = instance + '\0' + class_name + '\0';
  ::Window root_return = 0, parent_return = 0;
  ::Window* children = nullptr;
  unsigned count = 0;
  if (!XQueryTree(display, DefaultRootWindow(display), &root_return, &parent_return, &children,
                  &count)) {
    return std::nullopt;
  }
  std::optional<::Window> found;
  for (unsigned i = 0; i < count && !found; ++i) {
    if (ReadStringProperty(display, children[i], "WM_CLASS") == wanted)
      found = children[i];
  }
  if (children != nullptr)
    XFree(children);
  return found;
}

// Viewable means mapped together with all ancestors, so a mapped window in an unmapped frame does
// not count.
bool Viewable(Display* display, ::Window window) {
  XWindowAttributes attributes;
  return XGetWindowAttributes(display, window, &attributes) != 0 &&
         attributes.map_state == IsViewable;
}

// The drawing is only queued here; it reaches the server with the caller's next flush or round
// trip.
void PaintBlack(Display* display, ::Window window, int width, int height) {
  GC gc = XCreateGC(display, window, 0, nullptr);
  XSetForeground(display, gc, BlackPixel(display, DefaultScreen(display)));
  XFillRectangle(display, window, gc, 0, 0, static_cast<unsigned>(width),
                 static_cast<unsigned>(height));
  XFreeGC(display, gc);
}

std::vector<ScreenRect> ShownRegion(Display* display, ::Window window) {
  if (!Viewable(display, window))
    return {};
  const ScreenRect at = ClientAreaOnScreen(display, window);
  // The bounding shape comes in window coordinates, so each rectangle is shifted by the window's
  // place on the screen. Other windows lying on top are not subtracted.
  const XserverRegion region = XFixesCreateRegionFromWindow(display, window, ShapeBounding);
  int count = 0;
  XRectangle* rectangles = XFixesFetchRegion(display, region, &count);
  std::vector<ScreenRect> shown;
  for (int i = 0; i < count; ++i) {
    shown.push_back({at.x + rectangles[i].x, at.y + rectangles[i].y, rectangles[i].width,
                     rectangles[i].height});
  }
  if (rectangles != nullptr)
    XFree(rectangles);
  XFixesDestroyRegion(display, region);
  return shown;
}

// Adds up without looking for overlaps, which suits server regions because their rectangles are
// disjoint: 10 by 4 and 6 by 2 give 52.
long Area(const std::vector<ScreenRect>& region) {
  long area = 0;
  for (const ScreenRect& rectangle : region)
    area += static_cast<long>(rectangle.width) * rectangle.height;
  return area;
}

std::optional<std::string> ReadStringProperty(Display* display, ::Window window,
                                              const char* property) {
  const Atom atom = XInternAtom(display, property, False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  // The length counts 4-byte units, so at most 262144 bytes are read and a longer value is cut
  // off. A property that does not exist leaves the data null, while an empty one gives an empty
  // string.
  if (XGetWindowProperty(display, window, atom, 0, 1 << 16, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) != Success ||
      data == nullptr) {
    return std::nullopt;
  }
  std::string value;
  // Assigning by count keeps zeros inside the value, which the class comparison in
  // FindTopLevelByClass depends on.
  if (format == 8)
    value.assign(reinterpret_cast<char*>(data), count);
  XFree(data);
  if (format != 8)
    return std::nullopt;
  return value;
}

std::vector<long> ReadCardinalProperty(Display* display, ::Window window, const char* property) {
  const Atom atom = XInternAtom(display, property, False);
  Atom type;
  int format;
  unsigned long count, after;
  unsigned char* data = nullptr;
  std::vector<long> values;
  if (XGetWindowProperty(display, window, atom, 0, 1 << 20, False, AnyPropertyType, &type, &format,
                         &count, &after, &data) == Success &&
      data != nullptr) {
    // Xlib delivers format 32 items as an array of C longs, 8 bytes each on 64-bit Linux, so they
    // must be read as long. A missing property or another format leaves the result empty.
    if (format == 32) {
      const long* longs = reinterpret_cast<const long*>(data);
      values.assign(longs, longs + count);
    }
    XFree(data);
  }
  return values;
}

}  // namespace testsupport
