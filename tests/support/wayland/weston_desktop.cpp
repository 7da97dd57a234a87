// weston with its desktop shell on a headless output, drawn in software,
// running X programs on its own Xwayland (started when the first X client
// connects, ended when the last one leaves: one connection of ours stays
// open throughout). weston is that Xwayland's window manager.
//
// Headless weston has no input device, so the compositor has no pointer of
// its own; the pointer is moved in the X server with XTest, which gives X
// clients their Enter and Motion events (and no pointer is drawn on the
// screen). Started without Xwayland, it has no pointer at all: headless
// weston makes no seat device and offers its clients no way to fake one.
// The pictures come from weston itself, over Wayland. Where a window lies
// it does not say: its desktop shell has no query for it.

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/support/spawn_process.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

#ifdef HOVERPULSE_WESTON_CAPTURE
#include "tests/support/wayland/weston_screen_capture.h"
#endif

namespace testsupport {

#ifdef HOVERPULSE_WESTON_CAPTURE
namespace {

using namespace std::chrono_literals;

// Whether a process of `group` still runs. One that has ended, waiting to be
// reaped by whoever inherited it, holds nothing any more and counts as gone.
bool GroupHasLiveMember(pid_t group) {
  std::error_code error;
  for (const auto& process : std::filesystem::directory_iterator("/proc", error)) {
    std::ifstream stat(process.path() / "stat");
    std::string line;
    if (!std::getline(stat, line))
      continue;
    const auto name_end = line.rfind(')');
    if (name_end == std::string::npos)
      continue;
    std::istringstream fields(line.substr(name_end + 1));
    char state = 0;
    pid_t parent = 0, process_group = 0;
    if (fields >> state >> parent >> process_group && process_group == group && state != 'Z')
      return true;
  }
  return false;
}

constexpr const char* kSocketName = "hoverpulse-weston";

std::string MakeRuntimeDir() {
  char folder[] = "/tmp/hoverpulse-weston-XXXXXX";
  if (mkdtemp(folder) == nullptr)
    throw std::runtime_error("weston desktop: cannot create a runtime folder");
  return folder;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string LastLines(const std::string& text, int count) {
  std::size_t start = text.size();
  for (int found = 0; found <= count && start > 0;) {
    start = text.rfind('\n', start - 1);
    if (start == std::string::npos) {
      start = 0;
      break;
    }
    ++found;
  }
  return text.substr(start);
}

class WestonDesktop : public WaylandDesktop {
 public:
  WestonDesktop(int width, int height, const Environment& marks,
                const WaylandDesktopOptions& options);
  ~WestonDesktop() override;
  WestonDesktop(const WestonDesktop&) = delete;
  WestonDesktop& operator=(const WestonDesktop&) = delete;

  std::string XDisplayName() const override;
  ClientEnvironment WaylandClientEnvironment() const override {
    return NativeClientEnvironment(runtime_dir_ + "/" + kSocketName, runtime_dir_);
  }
  void MovePointer(int x, int y) override;
  bool MovesPointer() const override { return options_.xwayland; }
  Image Capture(int x, int y, int width, int height) override;

 private:
  void StartCompositor(int width, int height);
  void WaitForXServer();
  void WaitForWindowManager();
  void WaitForDesktopShell();
  bool CompositorRunning();
  [[noreturn]] void Fail(const std::string& what);
  void Stop();

  Environment marks_;
  WaylandDesktopOptions options_;
  std::string runtime_dir_;
  std::string log_path_;
  pid_t weston_pid_ = -1;
  std::string x_display_name_;
  Display* keeper_ = nullptr;  // keeps Xwayland up; moves the pointer
  std::unique_ptr<WestonScreenCapture> capture_;
};

WestonDesktop::WestonDesktop(int width, int height, const Environment& marks,
                             const WaylandDesktopOptions& options)
    : marks_(marks), options_(options), runtime_dir_(MakeRuntimeDir()) {
  log_path_ = runtime_dir_ + "/weston.log";
  try {
    StartCompositor(width, height);
    capture_ = std::make_unique<WestonScreenCapture>(runtime_dir_ + "/" + kSocketName);
    if (options_.xwayland) {
      WaitForXServer();
      WaitForWindowManager();
    }
    WaitForDesktopShell();
  } catch (...) {
    Stop();
    throw;
  }
}

WestonDesktop::~WestonDesktop() {
  Stop();
}

std::string WestonDesktop::XDisplayName() const {
  if (!options_.xwayland)
    throw std::logic_error("weston desktop: started without Xwayland");
  return x_display_name_;
}

void WestonDesktop::Stop() {
  if (keeper_ != nullptr) {
    XCloseDisplay(keeper_);
    keeper_ = nullptr;
  }
  capture_.reset();
  if (weston_pid_ > 0) {
    // weston ends its Xwayland and its shell's clients as it goes; the
    // whole group is killed in case it could not.
    kill(weston_pid_, SIGTERM);
    const bool ended = WaitUntil([&] { return waitpid(weston_pid_, nullptr, WNOHANG) != 0; }, 5s);
    if (!ended) {
      kill(-weston_pid_, SIGKILL);
      waitpid(weston_pid_, nullptr, 0);
    }
    // What weston asked to end (Xwayland, removing its socket and lock)
    // is given the time it takes; whatever is left of the group is killed.
    WaitUntil([&] { return !GroupHasLiveMember(weston_pid_); }, 5s);
    kill(-weston_pid_, SIGKILL);
    weston_pid_ = -1;
  }
  std::error_code ignored;
  std::filesystem::remove_all(runtime_dir_, ignored);
}

void WestonDesktop::StartCompositor(int width, int height) {
  Environment environment = {{"XDG_RUNTIME_DIR", runtime_dir_}};
  environment.insert(environment.end(), marks_.begin(), marks_.end());
  const Stream log = Stream::File(log_path_, O_WRONLY | O_CREAT | O_APPEND, 0600);
  std::vector<std::string> argv = {"weston",
                                   "--backend=headless-backend.so",
                                   "--use-pixman",
                                   "--width=" + std::to_string(width),
                                   "--height=" + std::to_string(height),
                                   std::string("--socket=") + kSocketName,
                                   "--debug",
                                   "--idle-time=0",
                                   "--no-config"};
  if (options_.xwayland)
    argv.emplace_back("--xwayland");
  weston_pid_ = SpawnProcess(argv, {.set = environment,
                                    .unset = {"DISPLAY", "WAYLAND_DISPLAY", "WAYLAND_SOCKET"},
                                    .output = log,
                                    .errors = log,
                                    .process_group = 0,
                                    .ends_with_test = true});
  if (weston_pid_ < 0)
    throw std::runtime_error("weston desktop: fork failed");
  const std::string socket_path = runtime_dir_ + "/" + kSocketName;
  if (!WaitUntil([&] { return !CompositorRunning() || access(socket_path.c_str(), F_OK) == 0; },
                 20s, 10ms) ||
      !CompositorRunning())
    Fail("weston did not start");
}

bool WestonDesktop::CompositorRunning() {
  if (weston_pid_ <= 0)
    return false;
  if (waitpid(weston_pid_, nullptr, WNOHANG) == weston_pid_) {
    weston_pid_ = -1;
    return false;
  }
  return true;
}

// weston listens for X clients on a display of its choosing and says which
// in its log; the first client to connect starts Xwayland.
void WestonDesktop::WaitForXServer() {
  const std::regex listening("xserver listening on display (:[0-9]+)");
  const bool announced = WaitUntil(
      [&] {
        std::smatch match;
        const std::string log = ReadFile(log_path_);
        if (!std::regex_search(log, match, listening))
          return !CompositorRunning();
        x_display_name_ = match[1];
        return true;
      },
      20s, 10ms);
  if (!announced || x_display_name_.empty())
    Fail("weston did not say where its X server listens");
  WaitUntil(
      [&] {
        keeper_ = XOpenDisplay(x_display_name_.c_str());
        return keeper_ != nullptr || !CompositorRunning();
      },
      20s, 20ms);
  if (keeper_ == nullptr)
    Fail("its Xwayland at " + x_display_name_ + " does not accept X clients");
  int event_base, error_base, major, minor;
  if (!XTestQueryExtension(keeper_, &event_base, &error_base, &major, &minor))
    Fail("its Xwayland has no XTest");
}

// Until weston's own X window manager holds the selection, a window mapped
// would go unmanaged.
void WestonDesktop::WaitForWindowManager() {
  const Atom selection = XInternAtom(keeper_, "WM_S0", False);
  if (!WaitUntil([&] { return XGetSelectionOwner(keeper_, selection) != None; }, 20s, 10ms))
    Fail("weston's X window manager did not start");
}

// The shell's own client paints the desktop's background a moment after
// weston starts; pictures taken before it would show black.
void WestonDesktop::WaitForDesktopShell() {
  const int right = capture_->OutputWidth() - 1;
  const int bottom = capture_->OutputHeight() - 1;
  if (!WaitUntil([&] { return capture_->Capture(right, bottom, 1, 1).pixels[0] != 0; }, 20s, 20ms))
    Fail("weston's desktop shell painted no background");
}

void WestonDesktop::MovePointer(int x, int y) {
  if (!options_.xwayland)
    throw std::runtime_error("weston desktop: without Xwayland there is no pointer to move");
  XTestFakeMotionEvent(keeper_, DefaultScreen(keeper_), x, y, CurrentTime);
  const IgnoredXErrors ignored(keeper_);
  const bool there = WaitUntil(
      [&] {
        ::Window root, child;
        int root_x = -1, root_y = -1, window_x, window_y;
        unsigned mask;
        XQueryPointer(keeper_, DefaultRootWindow(keeper_), &root, &child, &root_x, &root_y,
                      &window_x, &window_y, &mask);
        return root_x == x && root_y == y;
      },
      5s, 2ms);
  if (!there)
    Fail("Xwayland did not take the pointer to (" + std::to_string(x) + "," + std::to_string(y) +
         ")");
}

Image WestonDesktop::Capture(int x, int y, int width, int height) {
  return capture_->Capture(x, y, width, height);
}

void WestonDesktop::Fail(const std::string& what) {
  throw std::runtime_error("weston desktop: " + what + "; weston's last words:\n" +
                           LastLines(ReadFile(log_path_), 12));
}

}  // namespace

std::optional<std::string> MissingForWeston() {
  for (const char* program : {"weston", "Xwayland"}) {
    if (!Installed(program))
      return std::string(program);
  }
  return std::nullopt;
}

std::unique_ptr<WaylandDesktop> StartWestonDesktop(int width, int height,
                                                   const WaylandDesktop::Environment& marks,
                                                   const WaylandDesktopOptions& options) {
  return std::make_unique<WestonDesktop>(width, height, marks, options);
}

#else

// Built without the Wayland client library, the desktop cannot be pictured.
std::optional<std::string> MissingForWeston() {
  return std::string("libwayland-client (the weston desktop's screen capture)");
}

std::unique_ptr<WaylandDesktop> StartWestonDesktop(int, int, const WaylandDesktop::Environment&,
                                                   const WaylandDesktopOptions&) {
  throw std::runtime_error("weston desktop: built without libwayland-client");
}

#endif

}  // namespace testsupport
