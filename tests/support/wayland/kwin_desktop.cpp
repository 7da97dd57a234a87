// KDE's Wayland session, headless: kwin_wayland on a virtual output with
// its own Xwayland, on a private session bus. The pointer is moved with
// XTest on that Xwayland, which delivers it to X clients as a real one; the
// pictures come from KWin's screenshot service. Started without Xwayland,
// it moves its pointer through KWin's fake input over Wayland. Where a
// window lies it does not say: KWin's scripts answer only into its log, and
// its window information over D-Bus wants a window's id the test lacks.

#include <optional>
#include <stdexcept>
#include <string>

#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

#ifndef HOVERPULSE_KWIN_FAKE_INPUT
// Defined as 0 rather than left unset, because MovesPointer uses it as an ordinary value and not
// just in #if.
#define HOVERPULSE_KWIN_FAKE_INPUT 0
#endif

#if HOVERPULSE_KWIN_SCREENSHOT

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <stdlib.h>

#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "tests/support/process_group.h"
#include "tests/support/wayland/kwin_screenshot.h"
#if HOVERPULSE_KWIN_FAKE_INPUT
#include "tests/support/wayland/kwin_fake_pointer.h"
#endif

namespace testsupport {
namespace {

namespace fs = std::filesystem;

constexpr const char* kCompositor = "kwin_wayland";
constexpr const char* kWaylandSocket = "hoverpulse-kwin";
constexpr auto kStartTimeout = 30s;

// Tries the folders of PATH in order and returns the first executable match, as a shell would.
// Empty entries, as in "/usr/bin::/bin", are skipped instead of standing for the current folder;
// with no PATH at all two usual folders are searched.
std::optional<fs::path> FindOnPath(const std::string& program) {
  const char* path = std::getenv("PATH");
  std::istringstream folders(path != nullptr ? path : "/usr/bin:/bin");
  std::string folder;
  while (std::getline(folders, folder, ':')) {
    const fs::path candidate = fs::path(folder) / program;
    if (!folder.empty() && access(candidate.c_str(), X_OK) == 0)
      return candidate;
  }
  return std::nullopt;
}

// Slides a window of at most `count` lines over the file: with 12 asked of a 15-line log, the
// first three are dropped again. Each line brings its own leading newline and indent, so callers
// append the result straight after a colon. A file that does not exist gives an empty string.
std::string LastLines(const fs::path& file, std::size_t count) {
  std::ifstream in(file);
  std::deque<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    lines.push_back(line);
    if (lines.size() > count)
      lines.pop_front();
  }
  std::string text;
  for (const auto& line : lines)
    text += "\n  " + line;
  return text;
}

// A folder of its own for everything the desktop makes, gone with it.
class PrivateFolder {
 public:
  PrivateFolder() {
    // A writable array, not a pointer to a literal, because mkdtemp replaces the X's in place; the
    // finished name is then copied into path_.
    char name[] = "/tmp/hoverpulse-kwin-XXXXXX";
    if (mkdtemp(name) == nullptr)
      throw std::runtime_error("KWin desktop: cannot create a private folder");
    path_ = name;
  }
  ~PrivateFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw on a failed removal, which in a destructor
    // would end the test program.
    fs::remove_all(path_, ignored);
  }
  PrivateFolder(const PrivateFolder&) = delete;
  PrivateFolder& operator=(const PrivateFolder&) = delete;
  const fs::path& Path() const { return path_; }

 private:
  fs::path path_;
};

struct CloseDisplay {
  void operator()(Display* display) const { XCloseDisplay(display); }
};

// Owns the bus, the compositor and the connections to them. Members are destroyed last to first,
// so processes_ must stay declared after folder_: the programs have their sockets and logs in that
// folder. The connections come after processes_ for the same reason.
class KWinDesktop : public WaylandDesktop {
 public:
  KWinDesktop(int width, int height, const Environment& marks,
              const WaylandDesktopOptions& options);
  ~KWinDesktop() override;

  std::string XDisplayName() const override;
  ClientEnvironment WaylandClientEnvironment() const override {
    return NativeClientEnvironment((In("runtime") / kWaylandSocket).string(),
                                   In("runtime").string());
  }
  // With Xwayland the pointer goes through XTest, which needs nothing from the build; without it,
  // only a build with fake input can move it. MovePointer branches on the same two conditions, so
  // they must change together.
  bool MovesPointer() const override { return options_.xwayland || HOVERPULSE_KWIN_FAKE_INPUT; }
  Environment XClientEnvironment() const override;
  void MovePointer(int x, int y) override;
  Image Capture(int x, int y, int width, int height) override;

 private:
  fs::path In(const char* name) const { return folder_.Path() / name; }
  [[noreturn]] void Fail(const std::string& what) const;
  void StartBus();
  void StartCompositor(int width, int height);
  void ConnectToXwayland();
  void ConnectToWayland();
  void WaitForScreenshots();
  fs::path WriteDisplayReporter() const;
  fs::path CopyOfCompositor() const;
  bool CompositorRunning() { return processes_.Running(compositor_pid_); }

  Environment marks_;
  WaylandDesktopOptions options_;
  PrivateFolder folder_;
  std::string bus_address_;
  ProcessGroup processes_;
  pid_t bus_pid_ = -1;
  pid_t compositor_pid_ = -1;
  std::string display_name_;
  std::string xauthority_;
  std::unique_ptr<Display, CloseDisplay> display_;
  // Empty until WaitForScreenshots, since it needs the address of a bus that StartBus has yet to
  // bring up.
  std::optional<KWinScreenshot> screenshot_;
#if HOVERPULSE_KWIN_FAKE_INPUT
  std::optional<KWinFakePointer> fake_pointer_;
#endif
};

// The order matters: the compositor is handed the bus address, and the connections need a running
// compositor. Should a step throw, the destructor's body does not run, but the members already
// built are still destroyed in reverse order, so nothing more is needed here to clean up.
KWinDesktop::KWinDesktop(int width, int height, const Environment& marks,
                         const WaylandDesktopOptions& options)
    : marks_(marks), options_(options) {
  StartBus();
  StartCompositor(width, height);
  if (options_.xwayland)
    ConnectToXwayland();
  else
    ConnectToWayland();
  WaitForScreenshots();
}

// Drops the connections first, while the bus and the compositor they lead to still exist;
// processes_ and folder_ follow as members.
KWinDesktop::~KWinDesktop() {
#if HOVERPULSE_KWIN_FAKE_INPUT
  fake_pointer_.reset();
#endif
  screenshot_.reset();
  display_.reset();
}

std::string KWinDesktop::XDisplayName() const {
  if (!options_.xwayland)
    throw std::logic_error("KWin desktop: started without Xwayland");
  return display_name_;
}

void KWinDesktop::ConnectToWayland() {
  const fs::path socket = In("runtime") / kWaylandSocket;
  // The wait also ends when the compositor dies, so a crash at startup is reported at once and not
  // after 30 seconds. That makes a true result ambiguous, hence the second look at whether it
  // still runs.
  if (!WaitUntil([&] { return fs::exists(socket) || !CompositorRunning(); }, kStartTimeout, 10ms) ||
      !CompositorRunning())
    Fail("kwin_wayland made no Wayland socket");
#if HOVERPULSE_KWIN_FAKE_INPUT
  fake_pointer_.emplace(socket.string());
#endif
}

// Quotes kwin.log, which exists only once the compositor has been started; in a failure before
// that, the message ends at the colon.
void KWinDesktop::Fail(const std::string& what) const {
  throw std::runtime_error("KWin desktop: " + what +
                           "; the compositor's last words:" + LastLines(In("kwin.log"), 12));
}

void KWinDesktop::StartBus() {
  const fs::path socket = In("bus");
  bus_address_ = "unix:path=" + socket.string();
  // With --nofork the daemon stays the very process that was started, so bus_pid_ can tell whether
  // it is alive.
  bus_pid_ = processes_.Start(
      {"dbus-daemon", "--session", "--nofork", "--nopidfile", "--address=" + bus_address_}, marks_,
      {}, In("bus.log").string());
  if (!WaitUntil([&] { return fs::exists(socket) || !processes_.Running(bus_pid_); }, kStartTimeout,
                 10ms) ||
      !processes_.Running(bus_pid_))
    throw std::runtime_error("KWin desktop: the session bus did not start:" +
                             LastLines(In("bus.log"), 12));
}

// The installed program may carry a file capability that a container
// refuses to exec; a plain copy runs anywhere.
fs::path KWinDesktop::CopyOfCompositor() const {
  const auto installed = FindOnPath(kCompositor);
  if (!installed)
    Fail(std::string(kCompositor) + " is not on PATH");
  const fs::path copy = In(kCompositor);
  fs::copy_file(*installed, copy);
  // Replaces the copied mode altogether: the owner may read, write and run the copy, and nobody
  // else may touch it.
  fs::permissions(copy, fs::perms::owner_all);
  return copy;
}

// KWin starts the programs named on its command line once Xwayland is up,
// with DISPLAY (and XAUTHORITY, if any) set for it: this one writes them
// down.
fs::path KWinDesktop::WriteDisplayReporter() const {
  const fs::path script = In("report-display");
  const std::string report = In("display").string();
  std::ofstream out(script);
  // The two lines go into "display.part", which is then renamed to "display". ConnectToXwayland
  // takes the file's existence as its signal, and the rename keeps it from reading a half-written
  // one. With DISPLAY ":1" and no XAUTHORITY the file holds ":1" and an empty line.
  out << "#!/bin/sh\nprintf '%s\\n%s\\n' \"$DISPLAY\" \"$XAUTHORITY\" > '" << report
      << ".part' && mv '" << report << ".part' '" << report << "'\n";
  out.close();
  fs::permissions(script, fs::perms::owner_all);
  return script;
}

void KWinDesktop::StartCompositor(int width, int height) {
  const fs::path home = In("home");
  const fs::path runtime = In("runtime");
  fs::create_directories(home);
  fs::create_directories(runtime);
  // The XDG base directory rules want a runtime folder that only its owner can enter.
  fs::permissions(runtime, fs::perms::owner_all);
  Environment environment = {
      {"XDG_RUNTIME_DIR", runtime.string()},
      {"HOME", home.string()},
      {"XDG_CONFIG_HOME", (home / "config").string()},
      {"XDG_DATA_HOME", (home / "data").string()},
      {"XDG_CACHE_HOME", (home / "cache").string()},
      {"XDG_STATE_HOME", (home / "state").string()},
      {"DBUS_SESSION_BUS_ADDRESS", bus_address_},
      // OpenGL (in software here): the QPainter fallback has no screenshots.
      {"KWIN_COMPOSE", "O2"},
      {"KWIN_SCREENSHOT_NO_PERMISSION_CHECKS", "1"},
      // Fake input is for trusted programs only; the test is one.
      {"KWIN_WAYLAND_NO_PERMISSION_CHECKS", "1"},
  };
  environment.insert(environment.end(), marks_.begin(), marks_.end());
  // Software GL would otherwise start a thread per core.
  if (std::getenv("LP_NUM_THREADS") == nullptr)
    environment.emplace_back("LP_NUM_THREADS", "2");
  // The surrounding session must not leak in. An inherited XAUTHORITY, for one, would be written
  // down by the reporter script as if it belonged to the new Xwayland whenever KWin sets none
  // itself.
  const std::vector<std::string> unset = {"DISPLAY", "WAYLAND_DISPLAY", "XAUTHORITY",
                                          "QT_QPA_PLATFORM", "SESSION_MANAGER"};
  std::vector<std::string> argv = {
      CopyOfCompositor().string(), "--virtual", "--width",      std::to_string(width), "--height",
      std::to_string(height),      "--socket",  kWaylandSocket, "--no-lockscreen"};
  if (options_.xwayland)
    argv.insert(argv.end(), {"--xwayland", WriteDisplayReporter().string()});
  compositor_pid_ = processes_.Start(argv, environment, unset, In("kwin.log").string());
}

void KWinDesktop::ConnectToXwayland() {
  const fs::path report = In("display");
  if (!WaitUntil([&] { return fs::exists(report) || !CompositorRunning(); }, kStartTimeout, 10ms) ||
      !CompositorRunning())
    Fail("kwin_wayland did not bring up Xwayland");
  std::ifstream in(report);
  // Same order as the reporter script prints them. An empty second line is valid and means that no
  // cookie is needed; an empty first one is an error.
  std::getline(in, display_name_);
  std::getline(in, xauthority_);
  if (display_name_.empty())
    Fail("kwin_wayland gave its programs no DISPLAY");
  // Xlib finds the cookie through this process's own environment, so this has to come before
  // XOpenDisplay below.
  if (!xauthority_.empty())
    setenv("XAUTHORITY", xauthority_.c_str(), 1);
  WaitUntil(
      [&] {
        // A failed attempt leaves display_ null, so the result of the wait can be ignored and the
        // pointer checked instead.
        display_.reset(XOpenDisplay(display_name_.c_str()));
        return display_ != nullptr;
      },
      kStartTimeout, 20ms);
  if (!display_)
    Fail("cannot connect to its Xwayland at " + display_name_);
  int event_base, error_base, major, minor;
  // MovePointer depends on XTest, so its absence is reported at startup and not at the first move.
  // The four numbers are unused, but the call has to store them somewhere.
  if (!XTestQueryExtension(display_.get(), &event_base, &error_base, &major, &minor))
    Fail("its Xwayland has no XTest");
}

// The screenshot service is an effect, loaded once compositing runs.
void KWinDesktop::WaitForScreenshots() {
  screenshot_.emplace(bus_address_);
  std::string last_error;
  const bool ready = WaitUntil(
      [&] {
        // Readiness is tested by taking a real picture of one pixel. An exception counts as "not
        // yet" while the compositor runs; once it has ended, true stops the wait, and the check
        // below turns that into a failure carrying the latest error.
        try {
          screenshot_->CaptureArea(0, 0, 1, 1);
          return true;
        } catch (const std::runtime_error& error) {
          last_error = error.what();
          return !CompositorRunning();
        }
      },
      kStartTimeout, 50ms);
  if (!ready || !CompositorRunning())
    Fail("no screenshots (" + last_error + ")");
}

// Clients get no XAUTHORITY entry at all when there is no cookie, rather than one that is set but
// empty.
WaylandDesktop::Environment KWinDesktop::XClientEnvironment() const {
  if (xauthority_.empty())
    return {};
  return {{"XAUTHORITY", xauthority_}};
}

// Returns only after the pointer is seen at the target when Xwayland is in use; the fake input
// path hands the move on and does no check of its own here.
void KWinDesktop::MovePointer(int x, int y) {
  if (!options_.xwayland) {
#if HOVERPULSE_KWIN_FAKE_INPUT
    fake_pointer_->MoveTo(x, y);
    return;
#else
    Fail("built without wayland-scanner, it cannot move the pointer without Xwayland");
#endif
  }
  Display* display = display_.get();
  XTestFakeMotionEvent(display, DefaultScreen(display), x, y, CurrentTime);
  // Sends the buffered request and waits until the server has handled it; False keeps queued
  // events. The position is still polled afterwards, for up to 2 seconds. A target off the screen
  // cannot be reached, as X holds the pointer inside: on a screen 1280 wide, x = 1280 stops at
  // 1279 and ends in Fail.
  XSync(display, False);
  const bool there = WaitUntil(
      [&] {
        ::Window root, child;
        int root_x = 0, root_y = 0, window_x, window_y;
        unsigned mask;
        XQueryPointer(display, DefaultRootWindow(display), &root, &child, &root_x, &root_y,
                      &window_x, &window_y, &mask);
        return root_x == x && root_y == y;
      },
      2s, 2ms);
  if (!there)
    Fail("Xwayland's pointer did not reach " + std::to_string(x) + "," + std::to_string(y));
}

Image KWinDesktop::Capture(int x, int y, int width, int height) {
  // The constructor does not finish without a working screenshot_, so it needs no check here.
  return screenshot_->CaptureArea(x, y, width, height);
}

}  // namespace

// Names the first program that is not installed, or nothing when all three are. Xwayland is asked
// for even if the desktop will be started without it.
std::optional<std::string> MissingForKWin() {
  for (const char* program : {kCompositor, "Xwayland", "dbus-daemon"}) {
    if (!Installed(program))
      return std::string(program);
  }
  return std::nullopt;
}

std::unique_ptr<WaylandDesktop> StartKWinDesktop(int width, int height,
                                                 const WaylandDesktop::Environment& marks,
                                                 const WaylandDesktopOptions& options) {
  // Blocks until the desktop has moved through all its startup waits, and throws if one of them
  // fails.
  return std::make_unique<KWinDesktop>(width, height, marks, options);
}

}  // namespace testsupport

#else

namespace testsupport {

// Built without libdbus, the tests cannot ask KWin for its pictures.
std::optional<std::string> MissingForKWin() {
  // Always reports something missing, so a caller that asks first never gets to the
  // StartKWinDesktop below, which can only throw.
  return std::string("libdbus-1-dev (when the tests were built)");
}

std::unique_ptr<WaylandDesktop> StartKWinDesktop(int, int, const WaylandDesktop::Environment&,
                                                 const WaylandDesktopOptions&) {
  throw std::runtime_error("KWin desktop: the tests were built without libdbus");
}

}  // namespace testsupport

#endif
