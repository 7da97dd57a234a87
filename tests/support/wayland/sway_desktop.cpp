// sway, headless, with Xwayland or without: the tiling Wayland desktop. It
// runs as an unprivileged user (it refuses root) on a runtime folder of its
// own; the test reaches its Wayland socket for a virtual pointer and screen
// copies, its IPC socket for where windows lie, and its Xwayland, if any,
// through a connection of its own.

#include <X11/Xlib.h>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/child_process.h"
#include "tests/support/spawn_process.h"
#include "tests/support/wayland/sway_tree.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

#if HOVERPULSE_SWAY_DESKTOP
#include "tests/support/wayland/sway_wayland_client.h"
#endif

namespace testsupport {

#if HOVERPULSE_SWAY_DESKTOP
namespace {

namespace fs = std::filesystem;

// Who runs sway: when the test runs as root, the unprivileged "nobody".
struct SwayUser {
  uid_t uid;
  gid_t gid;
  bool switch_to;
};

std::optional<SwayUser> UserForSway() {
  if (geteuid() != 0)
    return SwayUser{geteuid(), getegid(), false};
  const passwd* nobody = getpwnam("nobody");
  if (nobody == nullptr)
    return std::nullopt;
  return SwayUser{nobody->pw_uid, nobody->pw_gid, true};
}

std::string UserName(uid_t uid) {
  const passwd* entry = getpwuid(uid);
  return entry != nullptr ? entry->pw_name : std::to_string(uid);
}

std::string ReadWholeFile(const fs::path& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LastLines(const std::string& text, std::size_t count) {
  std::deque<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > count)
      lines.pop_front();
  }
  std::string joined;
  for (const auto& line : lines)
    joined += "\n  " + line;
  return joined;
}

// The whole environment sway starts with.
WaylandDesktop::Environment SwayEnvironment(const std::string& runtime_dir,
                                            const WaylandDesktop::Environment& marks) {
  const char* path = std::getenv("PATH");
  WaylandDesktop::Environment environment = {
      {"PATH", path != nullptr ? path : "/usr/bin:/bin"},
      {"HOME", runtime_dir},
      {"XDG_RUNTIME_DIR", runtime_dir},
      {"WLR_BACKENDS", "headless"},
      {"WLR_RENDERER", "pixman"},
      {"WLR_LIBINPUT_NO_DEVICES", "1"},
      {"WLR_HEADLESS_OUTPUTS", "1"},
  };
  environment.insert(environment.end(), marks.begin(), marks.end());
  return environment;
}

class SwayDesktop : public WaylandDesktop {
 public:
  SwayDesktop(const SwayUser& user, int width, int height, const Environment& marks,
              const WaylandDesktopOptions& options)
      : user_(user), marks_(marks), options_(options) {
    try {
      Start(width, height);
    } catch (...) {
      Stop();
      throw;
    }
  }
  ~SwayDesktop() override { Stop(); }
  SwayDesktop(const SwayDesktop&) = delete;
  SwayDesktop& operator=(const SwayDesktop&) = delete;

  std::string XDisplayName() const override;
  ClientEnvironment WaylandClientEnvironment() const override {
    return NativeClientEnvironment(wayland_socket_, runtime_dir_.string());
  }
  std::optional<WindowArea> FindWindow(const std::string& app_id) override;
  void MovePointer(int x, int y) override;
  Image Capture(int x, int y, int width, int height) override;
  std::optional<Image> CaptureDevicePixels(int x, int y, int width, int height) override;
  bool MoveWindowsOfClass(const std::string& wm_class, int x, int y) override;
  bool RunCommand(const std::string& command) override;

 private:
  std::string IpcSocket() const;
  void Start(int width, int height);
  void MakeRuntimeDir();
  void WriteConfig(int width, int height) const;
  void StartSway();
  std::string WaitForWaylandSocket();
  void WaitForXwayland();
  void HideXPointer();
  std::pair<int, int> XwaylandPointer();
  [[noreturn]] void Fail(const std::string& what) const;
  bool SwayRunning();
  void Stop();
  void StopSway();
  void RemoveXwaylandLeftovers() const;

  SwayUser user_;
  Environment marks_;
  WaylandDesktopOptions options_;
  fs::path runtime_dir_;
  std::string wayland_socket_;
  pid_t sway_pid_ = -1;
  std::string display_name_;
  Display* x_ = nullptr;
  std::unique_ptr<SwayWaylandClient> wayland_;
};

void SwayDesktop::Start(int width, int height) {
  MakeRuntimeDir();
  WriteConfig(width, height);
  StartSway();
  wayland_socket_ = WaitForWaylandSocket();
  wayland_ = std::make_unique<SwayWaylandClient>(wayland_socket_);
  if (options_.xwayland)
    WaitForXwayland();
}

std::string SwayDesktop::XDisplayName() const {
  if (!options_.xwayland)
    throw std::logic_error("sway desktop: started without Xwayland");
  return display_name_;
}

void SwayDesktop::MakeRuntimeDir() {
  char templ[] = "/tmp/hoverpulse-sway-XXXXXX";
  if (mkdtemp(templ) == nullptr)
    Fail("cannot create a runtime folder");
  runtime_dir_ = templ;
  if (chown(templ, user_.uid, user_.gid) != 0)
    Fail("cannot give the runtime folder to sway's user");
}

// A user's configuration: X programs on Xwayland (or none at all), one
// output of the screen's size, and the program's window floating rather
// than tiled, with no border of sway's, so that it keeps its own size and a
// move puts its client area where asked. Without Xwayland every native
// window floats, keeping the size its buffer gives it.
void SwayDesktop::WriteConfig(int width, int height) const {
  std::ofstream config(runtime_dir_ / "config");
  config << (options_.xwayland ? "xwayland force\n" : "xwayland disable\n")
         << "output HEADLESS-1 resolution " << width << "x" << height << " position 0 0\n"
         << "for_window [class=\"Hoverpulse\"] floating enable\n"
         << "default_floating_border none\n";
  if (options_.xwayland) {
    config << "exec sh -c 'xhost +si:localuser:" << UserName(geteuid())
           << " >/dev/null && echo \"$DISPLAY\" > \"$XDG_RUNTIME_DIR/x-display.new\" && "
              "mv \"$XDG_RUNTIME_DIR/x-display.new\" \"$XDG_RUNTIME_DIR/x-display\"'\n";
  } else {
    config << "for_window [app_id=\".+\"] floating enable\n";
  }
  if (!config)
    Fail("cannot write sway's configuration");
}

void SwayDesktop::StartSway() {
  std::optional<SpawnUser> user;
  if (user_.switch_to)
    user = SpawnUser{.uid = user_.uid, .gid = user_.gid};
  sway_pid_ = SpawnProcess({"sway", "--config", (runtime_dir_ / "config").string(), "--verbose"},
                           {.set = SwayEnvironment(runtime_dir_, marks_),
                            .only_set = true,
                            .input = Stream::Null(),
                            .output = Stream::Null(),
                            .errors = Stream::File((runtime_dir_ / "sway.log").string(),
                                                   O_WRONLY | O_CREAT | O_TRUNC, 0644),
                            .process_group = 0,
                            .user = user,
                            .ends_with_test = true});
  if (sway_pid_ < 0)
    Fail("fork failed");
}

std::string SwayDesktop::WaitForWaylandSocket() {
  std::string socket;
  const bool found = WaitUntil(
      [&] {
        if (!SwayRunning())
          Fail("sway exited at start");
        std::error_code ignored;
        for (const auto& entry : fs::directory_iterator(runtime_dir_, ignored)) {
          const std::string name = entry.path().filename().string();
          if (name.starts_with("wayland-") && entry.is_socket(ignored))
            socket = entry.path().string();
        }
        return !socket.empty();
      },
      20s, 10ms);
  if (!found)
    Fail("sway made no Wayland socket");
  return socket;
}

// sway writes the display once Xwayland lets the test's user in.
void SwayDesktop::WaitForXwayland() {
  const fs::path display_file = runtime_dir_ / "x-display";
  const bool ready = WaitUntil(
      [&] {
        if (!SwayRunning())
          Fail("sway exited before its Xwayland was ready");
        std::error_code ignored;
        return fs::exists(display_file, ignored);
      },
      20s, 10ms);
  if (!ready)
    Fail("sway's Xwayland did not let the test in");
  std::istringstream(ReadWholeFile(display_file)) >> display_name_;
  x_ = XOpenDisplay(display_name_.c_str());
  if (x_ == nullptr)
    Fail("cannot connect to sway's Xwayland at " + display_name_);
  HideXPointer();
}

// sway draws the pointer into what it shows, the image X windows give it;
// X windows that name no pointer of their own take the root's, here an
// empty one. (sway's own hide_cursor would do, but once it has hidden the
// pointer, Xwayland hears of no motion again.)
void SwayDesktop::HideXPointer() {
  const ::Window root = DefaultRootWindow(x_);
  const char empty = 0;
  const Pixmap nothing = XCreateBitmapFromData(x_, root, &empty, 1, 1);
  XColor black{};
  const Cursor invisible = XCreatePixmapCursor(x_, nothing, nothing, &black, &black, 0, 0);
  XDefineCursor(x_, root, invisible);
  XFreeCursor(x_, invisible);
  XFreePixmap(x_, nothing);
  XSync(x_, False);
}

std::pair<int, int> SwayDesktop::XwaylandPointer() {
  ::Window root = 0, child = 0;
  int root_x = 0, root_y = 0, window_x = 0, window_y = 0;
  unsigned mask = 0;
  XQueryPointer(x_, DefaultRootWindow(x_), &root, &child, &root_x, &root_y, &window_x, &window_y,
                &mask);
  return {root_x, root_y};
}

// Xwayland knows the pointer only while it lies on one of its windows. sway
// hands a floating window's pointer position on a pixel off from where it
// shows the window (a pixel up); X clients are meant to see the pointer at
// (x, y), so a second move makes up the difference.
void SwayDesktop::MovePointer(int x, int y) {
  if (!options_.xwayland) {
    wayland_->MovePointer(x, y);
    return;
  }
  const std::pair<int, int> wanted{x, y};
  const auto near = [&](std::pair<int, int> seen) {
    return std::abs(seen.first - x) <= 2 && std::abs(seen.second - y) <= 2;
  };
  wayland_->MovePointer(x, y);
  std::pair<int, int> seen;
  const bool arrived = WaitUntil([&] { return near(seen = XwaylandPointer()); }, 3s, 1ms);
  if (arrived && seen != wanted) {
    wayland_->MovePointer(2 * x - seen.first, 2 * y - seen.second);
    WaitUntil([&] { return (seen = XwaylandPointer()) == wanted; }, 3s, 1ms);
  }
  if (seen != wanted)
    Fail("Xwayland never saw the pointer at " + std::to_string(x) + "," + std::to_string(y) +
         " (it has it at " + std::to_string(seen.first) + "," + std::to_string(seen.second) +
         "; is an X window there?)");
}

Image SwayDesktop::Capture(int x, int y, int width, int height) {
  return wayland_->Capture(x, y, width, height);
}

std::optional<Image> SwayDesktop::CaptureDevicePixels(int x, int y, int width, int height) {
  return wayland_->CaptureDevicePixels(x, y, width, height);
}

// A window that asks for sway's decorations has a title bar over its
// content and a border of window_rect's x on its other sides; while sway
// puts the title bar on, "rect" already holds it though window_rect leaves
// it out: the content is measured from the container's bottom edge.
std::optional<WindowArea> SwayDesktop::FindWindow(const std::string& app_id) {
  std::string tree;
  try {
    tree = SwayTree(runtime_dir_.string());
  } catch (const std::runtime_error& failure) {
    Fail(failure.what());
  }
  const auto views = SwayViews(tree);
  const auto view = std::find_if(views.begin(), views.end(),
                                 [&](const SwayView& each) { return each.app_id == app_id; });
  if (view == views.end() || view->window_rect.width == 0)
    return std::nullopt;
  const WindowArea& container = view->container;
  const WindowArea& content = view->window_rect;
  const int border = content.x;
  return WindowArea{container.x + border, container.y + container.height - border - content.height,
                    content.width, content.height};
}

std::string SwayDesktop::IpcSocket() const {
  try {
    return SwayIpcSocket(runtime_dir_.string());
  } catch (const std::runtime_error& failure) {
    Fail(failure.what());
  }
}

// sway keeps a floating window where it put it, whatever the window asks;
// its own command moves the window's frame, as a user's drag would.
bool SwayDesktop::MoveWindowsOfClass(const std::string& wm_class, int x, int y) {
  const std::string command = "[class=\"" + wm_class + "\"] move absolute position " +
                              std::to_string(x) + " " + std::to_string(y);
  if (!RunCommand(command))
    Fail("swaymsg could not move the window");
  return true;
}

bool SwayDesktop::RunCommand(const std::string& command) {
  ChildProcess swaymsg({"swaymsg", "-s", IpcSocket(), command});
  const auto status = swaymsg.Wait(kExitBound);
  if (!status || !status->exited || status->code != 0)
    Fail("swaymsg could not run \"" + command + "\": " + swaymsg.Stdout() + swaymsg.Stderr());
  return true;
}

void SwayDesktop::Fail(const std::string& what) const {
  std::string message = "sway desktop: " + what;
  const fs::path log = runtime_dir_ / "sway.log";
  std::error_code ignored;
  if (!runtime_dir_.empty() && fs::exists(log, ignored))
    message += "; sway's last words:" + LastLines(ReadWholeFile(log), 8);
  throw std::runtime_error(message);
}

bool SwayDesktop::SwayRunning() {
  return sway_pid_ > 0 && waitpid(sway_pid_, nullptr, WNOHANG) == 0;
}

void SwayDesktop::Stop() {
  wayland_.reset();
  if (x_ != nullptr) {
    XCloseDisplay(x_);
    x_ = nullptr;
  }
  StopSway();
  RemoveXwaylandLeftovers();
  std::error_code ignored;
  if (!runtime_dir_.empty())
    fs::remove_all(runtime_dir_, ignored);
}

// sway first, which tidies up its display; then whatever of its group is
// left.
void SwayDesktop::StopSway() {
  if (sway_pid_ <= 0)
    return;
  const pid_t group = sway_pid_;
  kill(sway_pid_, SIGTERM);
  if (!WaitUntil([&] { return waitpid(sway_pid_, nullptr, WNOHANG) == sway_pid_; }, 3s)) {
    kill(-group, SIGKILL);
    waitpid(sway_pid_, nullptr, 0);
  }
  sway_pid_ = -1;
  // Its Xwayland would take a second to notice.
  kill(-group, SIGTERM);
  if (!WaitUntil([&] { return kill(-group, 0) != 0 && errno == ESRCH; }, 2s))
    kill(-group, SIGKILL);
}

// Only if sway could not clean up: the lock and socket of its display, once
// the Xwayland named in the lock is gone.
void SwayDesktop::RemoveXwaylandLeftovers() const {
  if (display_name_.size() < 2 || display_name_[0] != ':')
    return;
  const std::string number = display_name_.substr(1);
  const fs::path lock = "/tmp/.X" + number + "-lock";
  struct stat info {};
  if (stat(lock.c_str(), &info) != 0 || info.st_uid != user_.uid)
    return;
  pid_t owner = 0;
  std::istringstream(ReadWholeFile(lock)) >> owner;
  if (owner <= 0 || kill(owner, 0) == 0 || errno != ESRCH)
    return;
  std::error_code ignored;
  fs::remove(lock, ignored);
  fs::remove("/tmp/.X11-unix/X" + number, ignored);
}

}  // namespace

std::optional<std::string> MissingForSway() {
  for (const char* program : {"sway", "swaymsg", "Xwayland", "xhost"}) {
    if (!Installed(program))
      return std::string(program);
  }
  if (!UserForSway())
    return std::string("an unprivileged user \"nobody\" to run sway");
  return std::nullopt;
}

std::unique_ptr<WaylandDesktop> StartSwayDesktop(int width, int height,
                                                 const WaylandDesktop::Environment& marks,
                                                 const WaylandDesktopOptions& options) {
  const auto user = UserForSway();
  if (!user)
    throw std::runtime_error("sway desktop: no unprivileged user \"nobody\" to run sway");
  return std::make_unique<SwayDesktop>(*user, width, height, marks, options);
}

#else

std::optional<std::string> MissingForSway() {
  return std::string("libwayland-dev and wayland-scanner (the sway desktop's client)");
}

std::unique_ptr<WaylandDesktop> StartSwayDesktop(int, int, const WaylandDesktop::Environment&,
                                                 const WaylandDesktopOptions&) {
  throw std::runtime_error("sway desktop: built without libwayland-dev and wayland-scanner");
}

#endif

}  // namespace testsupport
