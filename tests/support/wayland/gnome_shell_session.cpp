// GNOME Shell's own Wayland session, headless, on a virtual monitor: its
// compositor shows X windows through Xwayland and frames them itself.
// Everything runs on private buses: a session bus, and an empty one in the
// system bus's place, where the shell finds no login manager and goes on.
// The shell takes pictures only for a few well-known bus names; the test
// owns one of them. Its pointer is moved through a remote desktop session,
// which gives the seat the pointer a headless session lacks. Started
// without Xwayland, the shell runs in its unsafe mode, whose Eval says
// where the pointer and the windows are.

#include <X11/Xlib.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "tests/support/process_group.h"
#include "tests/support/wayland/gnome_shell_bus.h"
#include "tests/support/wayland/gnome_shell_png.h"
#include "tests/support/wayland/gnome_shell_session.h"
#include "tests/support/x_session.h"

namespace testsupport {
namespace {

using gnome_shell::Bus;
using gnome_shell::MethodCall;

constexpr const char* kShell = "org.gnome.Shell";
constexpr const char* kShellPath = "/org/gnome/Shell";
constexpr const char* kScreenshotPath = "/org/gnome/Shell/Screenshot";
constexpr const char* kScreenshotInterface = "org.gnome.Shell.Screenshot";
constexpr const char* kRemoteDesktop = "org.gnome.Mutter.RemoteDesktop";
constexpr const char* kRemoteDesktopPath = "/org/gnome/Mutter/RemoteDesktop";
constexpr const char* kRemoteDesktopSession = "org.gnome.Mutter.RemoteDesktop.Session";
constexpr const char* kWaylandSocket = "wayland-hoverpulse";
// One of the names the shell takes screenshots for.
constexpr const char* kScreenshotClient = "org.gnome.Screenshot";
// Farther than any screen is wide: a move by it rests the pointer in the
// bottom-right corner (the top-left one would open the overview).
constexpr double kPastTheScreen = 100000;

std::string ReadWhole(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LastLines(const std::string& text, int count) {
  std::size_t start = text.size();
  for (int i = 0; i <= count && start > 0 && start != std::string::npos; ++i)
    start = text.rfind('\n', start - 1);
  return start == std::string::npos ? text : text.substr(start + 1);
}

// Read through GSettings' key file backend. No banners and no
// accessibility bus: the shell spends no frames sliding notices in and no
// time telling assistive tools of every change, so its pictures keep pace;
// no hot corner, no lock, no blanking.
constexpr const char* kSettings = R"([org/gnome/desktop/interface]
enable-hot-corners=false
toolkit-accessibility=false

[org/gnome/desktop/notifications]
show-banners=false

[org/gnome/desktop/screensaver]
lock-enabled=false

[org/gnome/desktop/session]
idle-delay=uint32 0
)";

void WriteSettings(const std::string& config_home) {
  const std::string folder = config_home + "/glib-2.0/settings";
  std::filesystem::create_directories(folder);
  std::ofstream(folder + "/keyfile") << kSettings;
}

// A folder of the test's own, removed with everything in it.
class PrivateFolder {
 public:
  // In memory where it can be: the shell syncs each picture it writes over
  // an older one, which on a busy disk stalls a capture for many frames.
  PrivateFolder() {
    for (const char* parent : {"/dev/shm", "/tmp"}) {
      std::string path = std::string(parent) + "/hoverpulse-gnome-shell-XXXXXX";
      if (mkdtemp(path.data()) != nullptr) {
        path_ = path;
        return;
      }
    }
    throw std::runtime_error("GNOME Shell desktop: cannot create a runtime folder");
  }
  ~PrivateFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;

  std::string In(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

struct XDisplayClose {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

class GnomeShellDesktop : public WaylandDesktop {
 public:
  GnomeShellDesktop(int width, int height, const Environment& marks,
                    const WaylandDesktopOptions& options);

  std::string XDisplayName() const override;
  ClientEnvironment WaylandClientEnvironment() const override {
    return NativeClientEnvironment(folder_.In(kWaylandSocket), folder_.Path());
  }
  std::optional<WindowArea> FindWindow(const std::string& app_id) override;
  Environment XClientEnvironment() const override { return {{"XAUTHORITY", xauthority_}}; }
  void MovePointer(int x, int y) override;
  Image Capture(int x, int y, int width, int height) override;

 private:
  [[noreturn]] void Fail(const std::string& what) const;
  void StartBuses();
  void StartShell(int width, int height);
  void WaitForXwayland();
  void WaitForShellOnTheBus();
  void LeaveTheOverview();
  void StartRemoteDesktop();
  void MoveBy(double dx, double dy);
  std::pair<int, int> XwaylandPointer();
  std::pair<int, int> SeenPointer();
  std::string Eval(const std::string& script);

  // Destroyed last to first: the connections close, then the programs
  // stop, then their folder goes.
  PrivateFolder folder_;
  ProcessGroup processes_;
  std::unique_ptr<Bus> bus_;
  std::unique_ptr<Display, XDisplayClose> x_;
  pid_t shell_pid_ = -1;
  std::string session_bus_address_;
  std::string system_bus_address_;
  std::string display_name_;
  std::string xauthority_;
  std::string remote_desktop_session_;
  Environment marks_;
  WaylandDesktopOptions options_;
  int width_ = 0;
  int height_ = 0;
  std::optional<std::pair<int, int>> pointer_;
};

GnomeShellDesktop::GnomeShellDesktop(int width, int height, const Environment& marks,
                                     const WaylandDesktopOptions& options)
    : marks_(marks), options_(options), width_(width), height_(height) {
  StartBuses();
  StartShell(width, height);
  if (options_.xwayland)
    WaitForXwayland();
  WaitForShellOnTheBus();
  LeaveTheOverview();
  StartRemoteDesktop();
}

void GnomeShellDesktop::Fail(const std::string& what) const {
  throw std::runtime_error("GNOME Shell desktop: " + what + "; the shell's last words:\n" +
                           LastLines(ReadWhole(folder_.In("log")), 15));
}

void GnomeShellDesktop::StartBuses() {
  session_bus_address_ = "unix:path=" + folder_.In("session-bus");
  system_bus_address_ = "unix:path=" + folder_.In("system-bus");
  for (const auto* address : {&system_bus_address_, &session_bus_address_}) {
    processes_.Start(
        {"dbus-daemon", "--session", "--nofork", "--nosyslog", "--address=" + *address}, marks_, {},
        folder_.In("log"));
  }
  const std::string socket = folder_.In("session-bus");
  const std::string system_socket = folder_.In("system-bus");
  if (!WaitUntil(
          [&] {
            return access(socket.c_str(), F_OK) == 0 && access(system_socket.c_str(), F_OK) == 0;
          },
          10s, 10ms))
    Fail("the private buses did not start");
  bus_ = std::make_unique<Bus>(session_bus_address_);
}

void GnomeShellDesktop::StartShell(int width, int height) {
  const std::string home = folder_.In("home");
  WriteSettings(home + "/.config");
  Environment environment = {
      {"XDG_RUNTIME_DIR", folder_.Path()},
      {"HOME", home},
      {"XDG_CONFIG_HOME", home + "/.config"},
      {"XDG_CACHE_HOME", home + "/.cache"},
      {"XDG_DATA_HOME", home + "/.local/share"},
      {"XDG_SESSION_TYPE", "wayland"},
      {"DBUS_SESSION_BUS_ADDRESS", session_bus_address_},
      {"DBUS_SYSTEM_BUS_ADDRESS", system_bus_address_},
      {"GSETTINGS_BACKEND", "keyfile"},
      {"NO_AT_BRIDGE", "1"},
  };
  environment.insert(environment.end(), marks_.begin(), marks_.end());
  // Software GL would otherwise start a thread per core.
  if (std::getenv("LP_NUM_THREADS") == nullptr)
    environment.emplace_back("LP_NUM_THREADS", "2");
  const std::string monitor = std::to_string(width) + "x" + std::to_string(height);
  std::vector<std::string> argv = {
      "gnome-shell",       "--wayland", "--headless",
      "--virtual-monitor", monitor,     std::string("--wayland-display=") + kWaylandSocket};
  if (!options_.xwayland)
    argv.insert(argv.end(), {"--no-x11", "--unsafe-mode"});
  shell_pid_ = processes_.Start(argv, environment, {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY"},
                                folder_.In("log"));
}

void GnomeShellDesktop::WaitForXwayland() {
  const std::regex announced("Using public X11 display (:[0-9]+)");
  const bool started = WaitUntil(
      [&] {
        std::smatch match;
        const std::string log = ReadWhole(folder_.In("log"));
        if (std::regex_search(log, match, announced))
          display_name_ = match[1];
        return !display_name_.empty() || !processes_.Running(shell_pid_);
      },
      60s, 20ms);
  if (!started || display_name_.empty())
    Fail(started ? "the shell ended before it started Xwayland" : "the shell started no Xwayland");

  const auto cookie = [&] {
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
      if (entry.path().filename().string().starts_with(".mutter-Xwaylandauth."))
        xauthority_ = entry.path();
    }
    return !xauthority_.empty();
  };
  if (!WaitUntil(cookie, 30s, 20ms))
    Fail("Xwayland's cookie never appeared");
  setenv("XAUTHORITY", xauthority_.c_str(), 1);
  // Kept open while the desktop runs: an Xwayland started on demand stays.
  WaitUntil(
      [&] {
        x_.reset(XOpenDisplay(display_name_.c_str()));
        return x_ != nullptr || !processes_.Running(shell_pid_);
      },
      60s, 50ms);
  if (x_ == nullptr)
    Fail("Xwayland at " + display_name_ + " accepts no clients");
}

void GnomeShellDesktop::WaitForShellOnTheBus() {
  const bool there = WaitUntil(
      [&] {
        return (bus_->HasOwner(kShell) && bus_->HasOwner(kRemoteDesktop)) ||
               !processes_.Running(shell_pid_);
      },
      60s, 20ms);
  if (!there || !processes_.Running(shell_pid_))
    Fail("the shell never came onto its session bus");
  bus_->Own(kScreenshotClient);
}

// The shell opens on the overview, which shows windows scaled down; the
// desktop shows them as they are. It is held off until it stays off.
void GnomeShellDesktop::LeaveTheOverview() {
  const auto overview_active = [&] {
    return bus_->GetBooleanProperty(kShell, kShellPath, kShell, "OverviewActive");
  };
  auto off_since = std::chrono::steady_clock::now();
  bool was_off = false;
  const bool settled = WaitUntil(
      [&] {
        if (overview_active()) {
          bus_->SetBooleanProperty(kShell, kShellPath, kShell, "OverviewActive", false);
          was_off = false;
          return false;
        }
        if (!was_off)
          off_since = std::chrono::steady_clock::now();
        was_off = true;
        return std::chrono::steady_clock::now() - off_since > 1s;
      },
      30s, 50ms);
  if (!settled)
    Fail("the overview would not close");
}

void GnomeShellDesktop::StartRemoteDesktop() {
  const auto reply =
      bus_->Call(MethodCall(kRemoteDesktop, kRemoteDesktopPath, kRemoteDesktop, "CreateSession"));
  const char* path = nullptr;
  if (!dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_OBJECT_PATH, &path, DBUS_TYPE_INVALID))
    Fail("the remote desktop session has no path");
  remote_desktop_session_ = path;
  bus_->Call(MethodCall(kRemoteDesktop, remote_desktop_session_, kRemoteDesktopSession, "Start"));
}

void GnomeShellDesktop::MoveBy(double dx, double dy) {
  auto call = MethodCall(kRemoteDesktop, remote_desktop_session_, kRemoteDesktopSession,
                         "NotifyPointerMotionRelative");
  dbus_message_append_args(call.get(), DBUS_TYPE_DOUBLE, &dx, DBUS_TYPE_DOUBLE, &dy,
                           DBUS_TYPE_INVALID);
  bus_->Call(call);
}

std::string GnomeShellDesktop::XDisplayName() const {
  if (!options_.xwayland)
    throw std::logic_error("GNOME Shell desktop: started without Xwayland");
  return display_name_;
}

// The script's value as JSON; throws where the shell refuses it.
std::string GnomeShellDesktop::Eval(const std::string& script) {
  auto call = MethodCall(kShell, kShellPath, kShell, "Eval");
  const char* code = script.c_str();
  dbus_message_append_args(call.get(), DBUS_TYPE_STRING, &code, DBUS_TYPE_INVALID);
  const auto reply = bus_->Call(call);
  dbus_bool_t success = FALSE;
  const char* result = nullptr;
  if (!dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &success, DBUS_TYPE_STRING,
                             &result, DBUS_TYPE_INVALID) ||
      !success)
    Fail("the shell would not evaluate " + script +
         (result != nullptr ? ": " + std::string(result) : ""));
  return result;
}

// Four integers of a JSON array, or nullopt for anything else.
std::optional<std::array<int, 4>> FourNumbers(const std::string& json) {
  static const std::regex numbers(R"(^\[(-?\d+),(-?\d+),(-?\d+),(-?\d+)\]$)");
  std::smatch match;
  if (!std::regex_match(json, match, numbers))
    return std::nullopt;
  return std::array<int, 4>{std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]),
                            std::stoi(match[4])};
}

// A Wayland window's class is its app_id; its buffer's rectangle is its
// content, shadows and all, with no frame of the shell's.
std::optional<WindowArea> GnomeShellDesktop::FindWindow(const std::string& app_id) {
  if (options_.xwayland)
    return std::nullopt;
  const std::string script =
      "(() => { const w = global.get_window_actors().map(a => a.meta_window).find("
      "w => w.get_wm_class() === " +
      std::string("'") + app_id +
      "' && !w.minimized); if (!w) return null; const r = w.get_buffer_rect(); "
      "return [r.x, r.y, r.width, r.height]; })()";
  const auto rect = FourNumbers(Eval(script));
  if (!rect)
    return std::nullopt;
  return WindowArea{(*rect)[0], (*rect)[1], (*rect)[2], (*rect)[3]};
}

std::pair<int, int> GnomeShellDesktop::SeenPointer() {
  if (options_.xwayland)
    return XwaylandPointer();
  const auto pointer =
      FourNumbers(Eval("(() => { const [x, y] = global.get_pointer(); "
                       "return [x, y, 0, 0]; })()"));
  if (!pointer)
    Fail("the shell did not say where its pointer is");
  return {(*pointer)[0], (*pointer)[1]};
}

std::pair<int, int> GnomeShellDesktop::XwaylandPointer() {
  ::Window root = 0;
  ::Window child = 0;
  int root_x = 0;
  int root_y = 0;
  int window_x = 0;
  int window_y = 0;
  unsigned mask = 0;
  XQueryPointer(x_.get(), DefaultRootWindow(x_.get()), &root, &child, &root_x, &root_y, &window_x,
                &window_y, &mask);
  return {root_x, root_y};
}

// Relative moves, since absolute ones need a screen cast. The pointer is
// where the last move left it, or, the first time, in the corner; where
// Xwayland (or, without it, the shell) sees it elsewhere, that is right.
void GnomeShellDesktop::MovePointer(int x, int y) {
  if (!pointer_) {
    MoveBy(kPastTheScreen, kPastTheScreen);
    pointer_ = {width_ - 1, height_ - 1};
  }
  const std::pair<int, int> target{x, y};
  for (int attempt = 0; attempt < 3; ++attempt) {
    const auto before = SeenPointer();
    MoveBy(x - pointer_->first, y - pointer_->second);
    pointer_ = target;
    std::pair<int, int> seen = before;
    WaitUntil(
        [&] {
          seen = SeenPointer();
          return seen == target;
        },
        attempt == 0 ? 1s : 200ms, 1ms);
    if (seen == target)
      return;
    if (seen != before)
      pointer_ = seen;
  }
  Fail("the pointer never reached " + std::to_string(x) + "," + std::to_string(y));
}

Image GnomeShellDesktop::Capture(int x, int y, int width, int height) {
  const std::string path = folder_.In("capture.png");
  auto call = MethodCall(kShell, kScreenshotPath, kScreenshotInterface, "ScreenshotArea");
  const dbus_bool_t flash = FALSE;
  const char* file = path.c_str();
  dbus_message_append_args(call.get(), DBUS_TYPE_INT32, &x, DBUS_TYPE_INT32, &y, DBUS_TYPE_INT32,
                           &width, DBUS_TYPE_INT32, &height, DBUS_TYPE_BOOLEAN, &flash,
                           DBUS_TYPE_STRING, &file, DBUS_TYPE_INVALID);
  const auto reply = bus_->Call(call);
  dbus_bool_t success = FALSE;
  const char* used = nullptr;
  if (!dbus_message_get_args(reply.get(), nullptr, DBUS_TYPE_BOOLEAN, &success, DBUS_TYPE_STRING,
                             &used, DBUS_TYPE_INVALID) ||
      !success)
    Fail("the shell took no picture of " + std::to_string(width) + "x" + std::to_string(height) +
         " at " + std::to_string(x) + "," + std::to_string(y));
  Image image = gnome_shell::ReadPng(used, x, y);
  unlink(used);
  if (image.width != width || image.height != height)
    Fail("the shell's picture has the wrong size");
  return image;
}

}  // namespace

std::unique_ptr<WaylandDesktop> StartGnomeShellSession(int width, int height,
                                                       const WaylandDesktop::Environment& marks,
                                                       const WaylandDesktopOptions& options) {
  return std::make_unique<GnomeShellDesktop>(width, height, marks, options);
}

}  // namespace testsupport
