/*
 * Starts a Wayland desktop, runs the program on it, and finds the program's form by searching
 * screen captures for its colour and its labels' ink. The constructor does this in a fixed order:
 * desktop commands, program, window found, picture still. The position it finds is kept in
 * `area_`, and the pointer moves, captures and observers are all reckoned from it. Describing or
 * closing the window goes by the program's process id instead, through each desktop's own
 * command-line or D-Bus interface. Failures during setup throw, with the program's stderr where
 * its window never came up.
 */
#include "tests/app/native_session.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <stdexcept>

#include "tests/app/app_session.h"
#include "tests/support/native_program_environment.h"
#include "tests/support/x_session.h"

namespace e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Compared for exact equality, so a pixel even one shade off counts as ink, or as not being the
// form.
constexpr std::uint32_t kFormColour = 0xF0F0F0;
constexpr const char* kAppId = "hoverpulse";

std::string Lookup(const testsupport::WaylandDesktop::Environment& environment,
                   const std::string& name) {
  // An absent name gives an empty string, which callers cannot tell from a variable set to
  // nothing.
  for (const auto& [key, value] : environment) {
    if (key == name)
      return value;
  }
  return {};
}

// What a command printed, or throws saying why it failed.
std::string Output(const std::vector<std::string>& argv) {
  testsupport::ChildProcess command(argv);
  const auto status = command.Wait(testsupport::kExitBound);
  // No status means the command did not end within the bound, and a false `exited` that a signal
  // ended it; both fail just as a nonzero code does.
  if (!status || !status->exited || status->code != 0)
    throw std::runtime_error(argv.front() + " failed: " + command.Stdout() + command.Stderr());
  return command.Stdout();
}

std::string InFolder(const std::string& folder, const std::string& prefix) {
  std::error_code ignored;
  // With the error code, a folder that cannot be opened lists as empty and so ends in the throw
  // below.
  for (const auto& entry : fs::directory_iterator(folder, ignored)) {
    if (entry.path().filename().string().starts_with(prefix) && entry.is_socket(ignored))
      return entry.path().string();
  }
  throw std::runtime_error("no socket " + prefix + "* in " + folder);
}

// The desktops keep their session buses beside the native clients' runtime
// folder: GNOME Shell's in it, KWin's one level up.
std::string SessionBus(testsupport::Wayland kind, const std::string& runtime_dir) {
  // For a runtime folder /a/b this gives /a/b/session-bus for GNOME Shell and /a/bus otherwise.
  // The folder must come without a trailing slash, since parent_path would then only strip the
  // slash.
  if (kind == testsupport::Wayland::kGnomeShell)
    return "unix:path=" + (fs::path(runtime_dir) / "session-bus").string();
  return "unix:path=" + (fs::path(runtime_dir).parent_path() / "bus").string();
}

std::string GnomeShellEval(const std::string& bus, const std::string& script) {
  return Output({"gdbus", "call", "--address", bus, "--dest", "org.gnome.Shell", "--object-path",
                 "/org/gnome/Shell", "--method", "org.gnome.Shell.Eval", script});
}

// The program's window among the shell's, found by its process.
std::string GnomeShellWindow(pid_t pid) {
  // Kept a bare expression with no semicolon, so that callers can assign it or append a method
  // call. It is undefined when no window belongs to the process.
  return "global.get_window_actors().map(a => a.meta_window).find(w => w.get_pid() === " +
         std::to_string(pid) + ")";
}

// Loads a KWin script from a file and runs it.
void RunKWinScript(const std::string& bus, const std::string& source) {
  // The process id in the name keeps test processes running side by side from overwriting each
  // other's script.
  const fs::path file =
      fs::temp_directory_path() / ("hoverpulse-kwin-" + std::to_string(getpid()) + ".js");
  // The unnamed stream is closed at the end of this statement, so the script is wholly on disk
  // before KWin is told to read it.
  std::ofstream(file) << source;
  const std::string loaded = Output(
      {"gdbus", "call", "--address", bus, "--dest", "org.kde.KWin", "--object-path", "/Scripting",
       "--method", "org.kde.kwin.Scripting.loadScript", file.string(), "hoverpulse-close"});
  std::smatch id;
  // A reply of "(3,)" gives id 3; "(-1,)" also matches the pattern but is refused for being
  // negative.
  if (!std::regex_search(loaded, id, std::regex(R"(\((-?\d+),)")) || std::stoi(id[1]) < 0)
    throw std::runtime_error("KWin would not load the script: " + loaded);
  // KWin names a loaded script's object one way or the other, by version.
  for (const std::string& path : {"/Scripting/Script" + id[1].str(), "/" + id[1].str()}) {
    // Run directly rather than through Output, because a failure on the first path is expected on
    // some versions and must lead to the second path, not to a throw.
    testsupport::ChildProcess run({"gdbus", "call", "--address", bus, "--dest", "org.kde.KWin",
                                   "--object-path", path, "--method", "org.kde.kwin.Script.run"});
    const auto status = run.Wait(testsupport::kExitBound);
    if (status && status->exited && status->code == 0)
      return;
  }
  throw std::runtime_error("KWin would not run the script");
}

// The value of the JSON string field `key` that comes next after `from`.
std::optional<std::string> FieldAfter(const std::string& json, const std::string& key,
                                      std::size_t from) {
  // Anchored to the start, so a value that is not a string, such as null, gives no match instead
  // of picking up a later field's string. Escapes in the value are returned as written.
  static const std::regex value(R"(^\s*"((?:[^"\\]|\\.)*)\")");
  const std::size_t at = json.find("\"" + key + "\":", from);
  if (at == std::string::npos)
    return std::nullopt;
  std::smatch match;
  // The 3 skips the key's two quotes and the colon. Only 300 characters are looked at, so a longer
  // string has no closing quote in reach and gives nullopt.
  const std::string rest = json.substr(at + key.size() + 3, 300);
  if (!std::regex_search(rest, match, value))
    return std::nullopt;
  return match[1].str();
}

bool FormColourOver(const testsupport::Image& screen, int x, int y, int width, int height) {
  for (int row = y; row < y + height; ++row) {
    for (int col = x; col < x + width; ++col) {
      // Pixels outside the picture count as a mismatch, so a form partly off the screen is not
      // accepted.
      if (!screen.Contains(col, row) || screen.At(col, row) != kFormColour)
        return false;
    }
  }
  return true;
}

// Reads pixels without a bounds check: the caller must already know that the label's box lies
// within the picture.
bool InkIn(const testsupport::Image& screen, int x, int y, Point label) {
  for (int row = 0; row < kLabelHeight; ++row) {
    for (int col = 0; col < kLabelWidth; ++col) {
      if (screen.At(x + label.x + col, y + label.y + row) != kFormColour)
        return true;
    }
  }
  return false;
}

bool FormAt(const testsupport::Image& screen, int x, int y) {
  const int right = x + kFormClientWidth - 1, bottom = y + kFormClientHeight - 1;
  // Three corners are tried first as a cheap way out, since FindFormIn calls this for every pixel
  // of the form's colour until one fits. For a 202x72 form at (0,0) the far corner is (201,71).
  if (!screen.Contains(right, bottom) || screen.At(right, bottom) != kFormColour ||
      screen.At(right, y) != kFormColour || screen.At(x, bottom) != kFormColour)
    return false;
  // The blank top row, left column and row just above Label1 fix the form's position; the ink
  // tells it from a plain block of the same colour or a window whose labels are not yet painted.
  // InkIn comes last because the earlier checks establish the bounds it needs.
  return FormColourOver(screen, x, y, kFormClientWidth, 1) &&
         FormColourOver(screen, x, y, 1, kFormClientHeight) &&
         FormColourOver(screen, x, y + kLabel1.y - 1, kFormClientWidth, 1) &&
         InkIn(screen, x, y, kLabel1) && InkIn(screen, x, y, kLabel2);
}

}  // namespace

std::optional<testsupport::WindowArea> FindFormIn(const testsupport::Image& screen) {
  // Scans row by row from the picture's own origin, so the result is in the same coordinates as
  // the capture, and the topmost match wins, then the leftmost.
  for (int y = screen.y; y < screen.y + screen.height; ++y) {
    for (int x = screen.x; x < screen.x + screen.width; ++x) {
      if (screen.At(x, y) == kFormColour && FormAt(screen, x, y))
        return testsupport::WindowArea{x, y, kFormClientWidth, kFormClientHeight};
    }
  }
  return std::nullopt;
}

NativeSession::NativeSession(testsupport::Wayland desktop,
                             const std::vector<std::string>& desktop_commands, double output_scale)
    : kind_(desktop) {
  // The screen grows with the scale so that its logical size stays 800x600: a scale of 1.5 asks
  // for 1200x900 pixels.
  desktop_ = testsupport::StartWaylandDesktop(
      desktop, static_cast<int>(std::lround(kNativeScreenWidth * output_scale)),
      static_cast<int>(std::lround(kNativeScreenHeight * output_scale)),
      {{"HOVERPULSE_NATIVE_SESSION", std::to_string(getpid())}}, {.xwayland = false});
  std::vector<std::string> commands;
  // At scale 1 no command is sent, so desktops other than sway never see sway's syntax. Otherwise
  // scaling goes first, and the caller's commands act on outputs already scaled.
  if (output_scale != 1) {
    std::ostringstream scale;
    scale << "output * scale " << output_scale;
    commands.push_back(scale.str());
  }
  commands.insert(commands.end(), desktop_commands.begin(), desktop_commands.end());
  for (const auto& command : commands) {
    if (!desktop_->RunCommand(command))
      throw std::runtime_error("the desktop takes no command \"" + command + "\"");
  }
  const auto environment = testsupport::NativeProgramEnvironment(*desktop_, cursor_theme_);
  program_ = std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{ProgramPath()},
                                                         environment.set, environment.unset);
  // Must come before the wait for stillness, which captures the `area_` found here.
  WaitForWindow();
  WaitForStillClientArea();
}

// Members are destroyed in reverse order of declaration: the program's process object goes before
// the desktop it is connected to, and the cursor theme last. Reordering the fields in the header
// would change that.
NativeSession::~NativeSession() = default;

void NativeSession::WaitForWindow() {
  std::optional<testsupport::WindowArea> where;
  testsupport::WaitUntil(
      [&] {
        // A program that has ended stops the wait at once instead of using up the full minute; the
        // check after the wait turns this into an error.
        if (!program_->Running())
          return true;
        where = desktop_->FindWindow(kAppId);
        const auto screen = desktop_->Capture(0, 0, kNativeScreenWidth, kNativeScreenHeight);
        // A desktop may answer before the window is painted, or where it
        // cannot say: the picture must show the form there.
        if (!where || !FormAt(screen, where->x, where->y))
          where = FindFormIn(screen);
        // Shown once its labels are painted.
        return where && screen.Contains(where->x + kLabel1.x + kLabelWidth, where->y + kLabel1.y) &&
               InkIn(screen, where->x, where->y, kLabel1) &&
               InkIn(screen, where->x, where->y, kLabel2);
      },
      60s, 50ms);
  if (!program_->Running())
    throw std::runtime_error("the program ended; it said: " + program_->Stderr());
  if (!where)
    throw std::runtime_error("the program's window never showed; it said: " + program_->Stderr());
  // Set only here, so everything that points or captures later relies on the window staying where
  // it was found.
  area_ = *where;
}

// A compositor may animate a window onto the screen: it counts as shown once
// its client area has stayed the same for longer than a pulse's cycle.
void NativeSession::WaitForStillClientArea() {
  const auto capture = [&] {
    return desktop_->Capture(area_.x, area_.y, area_.width, area_.height);
  };
  testsupport::Image last = capture();
  std::optional<std::chrono::steady_clock::time_point> since;
  const bool still = testsupport::WaitUntil(
      [&] {
        testsupport::Image now = capture();
        const bool same = now.pixels == last.pixels;
        // Updated before the early return, so each picture is compared with the one just before
        // it; otherwise a single change would differ from a stale picture for good.
        last = std::move(now);
        if (!same) {
          since.reset();
          return false;
        }
        const auto moment = std::chrono::steady_clock::now();
        // The clock starts at the first matching pair and any change clears it: with a match at 0
        // ms and a change at 600 ms, counting begins again from the next match.
        if (!since)
          since = moment;
        return moment - *since > 900ms;
      },
      30s, 20ms);
  if (!still)
    throw std::runtime_error("the window's client area never stood still");
}

void NativeSession::HoverLabel(Point label) {
  desktop_->MovePointer(area_.x + label.x + kLabelWidth / 2, area_.y + label.y + kLabelHeight / 2);
}

void NativeSession::HoverNothing() {
  // In a form 72 high this is client point (90,64), which must stay clear of both labels if the
  // layout changes.
  desktop_->MovePointer(area_.x + 90, area_.y + area_.height - 8);
}

void NativeSession::HoverOffTheWindow() {
  // The last logical pixel, (799,599); this works as long as the window does not reach that
  // corner.
  desktop_->MovePointer(kNativeScreenWidth - 1, kNativeScreenHeight - 1);
}

std::unique_ptr<PulseObserver> NativeSession::Observe(Point label) {
  // Both callbacks hold `this`, so an observer must not outlive its session.
  return std::make_unique<PulseObserver>(
      [this](const testsupport::ScreenRect& area) {
        return desktop_->Capture(area.x, area.y, area.width, area.height);
      },
      [this] { return ClientOrigin(); }, Watch{label});
}

// A window may open under the pointer: the pointer enters it anew only from
// outside it.
NativeSession::LabelWatch NativeSession::WatchLabels() {
  HoverOffTheWindow();
  HoverNothing();
  // A pulse set off by the pointer's earlier position has to run out first, or its outline would
  // be part of the reference pictures.
  WaitForStillClientArea();
  LabelWatch watch{Observe(kLabel1), Observe(kLabel2)};
  watch.label1->TakeReference();
  watch.label2->TakeReference();
  return watch;
}

std::optional<Toplevel> NativeSession::DescribeToplevel() {
  const std::string runtime_dir =
      Lookup(desktop_->WaylandClientEnvironment().set, "XDG_RUNTIME_DIR");
  const pid_t pid = program_->Pid();
  if (kind_ == testsupport::Wayland::kSway) {
    const std::string tree =
        Output({"swaymsg", "-s", InFolder(runtime_dir, "sway-ipc."), "-t", "get_tree"});
    // The trailing comma keeps process 12 from matching 123.
    const std::size_t view = tree.find("\"pid\": " + std::to_string(pid) + ",");
    if (view == std::string::npos)
      return std::nullopt;
    // The title is taken from the nearest name before the pid, and the app_id from the first one
    // after it, so this depends on the order in which sway prints a node's fields.
    const std::size_t name = tree.rfind("\"name\": ", view);
    const auto title = FieldAfter(tree, "name", name == std::string::npos ? view : name);
    const auto app_id = FieldAfter(tree, "app_id", view);
    if (!title || !app_id)
      return std::nullopt;
    return Toplevel{*title, *app_id};
  }
  if (kind_ == testsupport::Wayland::kGnomeShell) {
    const std::string reply =
        GnomeShellEval(SessionBus(kind_, runtime_dir),
                       "(() => { const w = " + GnomeShellWindow(pid) +
                           "; return w ? [w.get_title(), w.get_wm_class()] : null; })()");
    std::smatch match;
    // Accepts the quotes with or without a backslash before them, as the JSON arrives quoted
    // inside gdbus's own output. A null reply does not match and gives nullopt.
    if (!std::regex_search(reply, match, std::regex(R"(\[\\?"([^"\\]*)\\?",\\?"([^"\\]*)\\?"\])")))
      return std::nullopt;
    return Toplevel{match[1].str(), match[2].str()};
  }
  return std::nullopt;
}

bool NativeSession::AskToClose() {
  const std::string runtime_dir =
      Lookup(desktop_->WaylandClientEnvironment().set, "XDG_RUNTIME_DIR");
  const pid_t pid = program_->Pid();
  // True means the request was handed over, not that the window has gone, so callers still wait
  // for the program to exit. A failed D-Bus call throws instead of returning false.
  switch (kind_) {
    case testsupport::Wayland::kSway:
      return desktop_->RunCommand("[pid=" + std::to_string(pid) + "] kill");
    case testsupport::Wayland::kGnomeShell:
      GnomeShellEval(SessionBus(kind_, runtime_dir),
                     GnomeShellWindow(pid) + ".delete(global.get_current_time())");
      return true;
    case testsupport::Wayland::kKWin:
      RunKWinScript(SessionBus(kind_, runtime_dir),
                    "workspace.clientList().forEach(c => { if (c.pid === " + std::to_string(pid) +
                        ") c.closeWindow(); });");
      return true;
    default:
      return false;
  }
}

}  // namespace e2e
