// The real program choosing its window system as it starts, with an X
// server, a native Wayland compositor, both or neither reachable, a
// WAYLAND_DISPLAY that names nothing, a compositor that lacks a global the
// program needs, a program without its Wayland module, and
// HOVERPULSE_BACKEND naming the order.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/faults/native_form.h"
#include "tests/support/child_process.h"
#include "tests/support/wayland_desktop.h"
#include "tests/support/x_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using testsupport::ChildProcess;

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
// Given to the lacking compositor as its argument and to the program as WAYLAND_DISPLAY, so the
// two must stay the same name.
constexpr char kLackingSocket[] = "wayland-lacking";
constexpr char kBadSocket[] = "no-such-compositor";

enum class Compositor { kNone, kWeston, kLacking, kBadName };
enum class EndsOn { kX11, kWayland, kExit };

// One start of the program: what it can reach, what it is asked for, and where it must end. A row
// that ends on kX11 needs `x_server` true, and one that ends on kWayland needs kWeston, because
// the test body uses that server or desktop without asking whether it exists.
struct ChoiceCase {
  const char* name;
  bool x_server;
  Compositor compositor;
  const char* backend;  // HOVERPULSE_BACKEND; nullptr: unset
  EndsOn ends_on;
  std::string errors;  // the whole of standard error
  bool module = true;  // false: the program alone in a folder, without its Wayland module
};

void PrintTo(const ChoiceCase& row, std::ostream* out) {
  *out << row.name;
}

// The table below copies these strings while the file's globals are being initialised, which
// happens from top to bottom. They must stay above it, or the rows would copy strings not yet
// constructed.
const std::string kNoDisplay = "hoverpulse: cannot open display (DISPLAY is not set)\n";
const std::string kLacks = "hoverpulse: the Wayland compositor offers no wl_subcompositor\n";
// {module}: where the installed program looks for its module.
const std::string kNoModule =
    "hoverpulse: cannot load the Wayland backend: {module}: cannot open shared object file: No "
    "such file or directory\n";

// Each row's error text also shows which system was tried. With X11 and the lacking compositor
// both there, the unasked program takes X11 and says nothing, so it prints no complaint about the
// compositor; asked for "wayland", it prints kLacks first and then falls back to X11.
const ChoiceCase kChoiceCases[] = {
    {"BothReachableGoesToX11", true, Compositor::kWeston, nullptr, EndsOn::kX11, ""},
    {"OnlyX11", true, Compositor::kNone, nullptr, EndsOn::kX11, ""},
    {"OnlyWayland", false, Compositor::kWeston, nullptr, EndsOn::kWayland, ""},
    {"NeitherSaysThereIsNoDisplay", false, Compositor::kNone, nullptr, EndsOn::kExit, kNoDisplay},
    {"BadWaylandDisplayWithX11", true, Compositor::kBadName, nullptr, EndsOn::kX11, ""},
    {"BadWaylandDisplayAloneSaysThereIsNoDisplay", false, Compositor::kBadName, nullptr,
     EndsOn::kExit, kNoDisplay},
    {"BadWaylandDisplayAskedForSaysItsName", false, Compositor::kBadName, "wayland", EndsOn::kExit,
     std::string("hoverpulse: cannot connect to the Wayland display \"") + kBadSocket + "\"\n"},
    {"WaylandAskedWithBoth", true, Compositor::kWeston, "wayland", EndsOn::kWayland, ""},
    {"X11AskedWithOnlyWayland", false, Compositor::kWeston, "x11", EndsOn::kExit, kNoDisplay},
    {"UnknownBackendWarnsThenTakesWayland", false, Compositor::kWeston, "bogus", EndsOn::kWayland,
     "hoverpulse: HOVERPULSE_BACKEND names no window system: \"bogus\" (x11, wayland or a list "
     "of them); trying both\n"},
    {"LackingCompositorWithX11TakesX11Unasked", true, Compositor::kLacking, nullptr, EndsOn::kX11,
     ""},
    {"LackingCompositorAskedForFallsBackToX11", true, Compositor::kLacking, "wayland", EndsOn::kX11,
     kLacks},
    {"LackingCompositorAloneSaysWhatItLacks", false, Compositor::kLacking, nullptr, EndsOn::kExit,
     kLacks},
    {"WithoutItsModuleWaylandAskedSaysWhy", false, Compositor::kWeston, "wayland", EndsOn::kExit,
     kNoModule, false},
    {"WithoutItsModuleWaylandFirstFallsBackToX11", true, Compositor::kWeston, "wayland,x11",
     EndsOn::kX11, "", false},
    {"WithoutItsModuleX11NeedsNone", true, Compositor::kNone, nullptr, EndsOn::kX11, "", false},
};

// The program copied alone into a folder of its own: it finds its Wayland
// module beside itself, so there it finds none.
class ProgramForRow {
 public:
  // With the module wanted, `path_` keeps its default, the built program in its own place, and no
  // folder is made.
  explicit ProgramForRow(bool module) {
    if (module)
      return;
    folder_.emplace("no-module");
    path_ = folder_->Path() + "/hoverpulse";
    // copy_file carries the permissions over with the contents, so the copy can be executed.
    std::filesystem::copy_file(e2e::ProgramPath(), path_);
  }
  const std::string& Path() const { return path_; }
  // `errors` with {module} standing for where the copy looks for its module.
  std::string Expected(std::string errors) const {
    // The loader's message holds the full path, so the expected text must match it to the letter.
    // The folding of ".." is done on the text alone and works for a file that does not exist: were
    // the macro "../lib", a copy in /tmp/a would give /tmp/lib/hoverpulse-wayland.so.
    const std::string module = (std::filesystem::path(path_).parent_path() /
                                HOVERPULSE_MODULE_FROM_PROGRAM / "hoverpulse-wayland.so")
                                   .lexically_normal()
                                   .string();
    // Text without the placeholder comes back unchanged, so the test can pass each row's errors
    // through here.
    if (const auto at = errors.find("{module}"); at != std::string::npos)
      errors.replace(at, std::string("{module}").size(), module);
    return errors;
  }

 private:
  // Engaged only for a row without the module. It keeps the folder for as long as this object
  // lives, so the object must outlive the program started from it.
  std::optional<TemporaryFolder> folder_;
  std::string path_ = e2e::ProgramPath();
};

// The compositor a row asks for, and what the program's environment needs
// to reach it (or to reach none).
class CompositorForRow {
 public:
  // Throws when the lacking compositor does not come up, which gtest reports as a failure of the
  // row.
  explicit CompositorForRow(Compositor compositor) : runtime_("choice-runtime") {
    switch (compositor) {
      case Compositor::kWeston:
        weston_ = testsupport::StartWaylandDesktop(testsupport::Wayland::kWeston, kScreenWidth,
                                                   kScreenHeight, {}, {.xwayland = false});
        environment_ = weston_->WaylandClientEnvironment();
        // Returns instead of breaking out: weston's own environment already says how to reach it,
        // and the runtime folder added after the switch would point the program away from weston's
        // socket.
        return;
      case Compositor::kLacking:
        // The server makes its socket in `runtime_`, and the program is given the same folder
        // after the switch, so the bare socket name leads both to one place.
        server_.emplace(std::vector<std::string>{HOVERPULSE_LACKING_COMPOSITOR, kLackingSocket},
                        testsupport::Environment{{"XDG_RUNTIME_DIR", runtime_.Path()}});
        // The program may start only once the socket is listening, which the server tells by its
        // "ready" line. Running() is asked afterwards to catch a server that said so and then
        // ended.
        if (!testsupport::WaitUntil([&] { return server_->Stdout() == "ready\n"; }, 30s) ||
            !server_->Running())
          throw std::runtime_error("the lacking compositor never listened: " + server_->Stderr());
        environment_.set = {{"WAYLAND_DISPLAY", kLackingSocket}};
        break;
      case Compositor::kBadName:
        environment_.set = {{"WAYLAND_DISPLAY", kBadSocket}};
        break;
      case Compositor::kNone:
        environment_.unset = {"WAYLAND_DISPLAY"};
        break;
    }
    // An empty runtime folder of its own: the default socket is not there.
    environment_.set.emplace_back("XDG_RUNTIME_DIR", runtime_.Path());
    // libwayland prefers an already open connection named by WAYLAND_SOCKET to WAYLAND_DISPLAY, so
    // a value inherited from the test's own environment would override what the row sets up.
    environment_.unset.push_back("WAYLAND_SOCKET");
  }

  testsupport::WaylandDesktop* Weston() { return weston_.get(); }
  const testsupport::WaylandDesktop::ClientEnvironment& Environment() const { return environment_; }

 private:
  // Declared first so that it is destroyed last, after the server whose socket lies in it.
  TemporaryFolder runtime_;
  std::unique_ptr<testsupport::WaylandDesktop> weston_;
  std::optional<ChildProcess> server_;
  testsupport::WaylandDesktop::ClientEnvironment environment_;
};

std::optional<testsupport::WindowArea> FormOnWeston(testsupport::WaylandDesktop& weston) {
  return FindFormIn(weston.Capture(0, 0, kScreenWidth, kScreenHeight));
}

class WindowSystemChoiceTest : public testing::TestWithParam<ChoiceCase> {};

TEST_P(WindowSystemChoiceTest, EndsOnTheSystemTheRulesChooseSayingWhy) {
  const ChoiceCase& row = GetParam();
  // Checked before anything is started, so a machine without weston skips these rows and still
  // runs the others.
  if (row.compositor == Compositor::kWeston) {
    if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kWeston))
      GTEST_SKIP() << *missing << " is not installed";
  }
  std::optional<testsupport::XSession> x;
  if (row.x_server)
    x.emplace();
  CompositorForRow compositor(row.compositor);

  ChildProcess::Environment set = compositor.Environment().set;
  std::vector<std::string> unset = compositor.Environment().unset;
  if (x) {
    // The compositor's list may unset the X variables to keep its clients native. In a row with an
    // X server they are set just below, and no name may end up both set and unset.
    std::erase(unset, "DISPLAY");
    std::erase(unset, "XAUTHORITY");
    for (const auto& entry : x->ClientEnvironment())
      set.push_back(entry);
  } else {
    // Without this, a DISPLAY inherited from the desktop the tests run on would make an X server
    // reachable in a row that says there is none.
    unset.insert(unset.end(), {"DISPLAY", "XAUTHORITY"});
  }
  if (row.backend != nullptr)
    set.emplace_back("HOVERPULSE_BACKEND", row.backend);
  else
    unset.push_back("HOVERPULSE_BACKEND");
  // Declared before the program, so that the program is gone before the folder it was started
  // from.
  const ProgramForRow copy(row.module);
  ChildProcess program({copy.Path()}, set, unset);

  switch (row.ends_on) {
    case EndsOn::kExit: {
      const auto status = program.Wait(testsupport::kExitBound);
      ASSERT_TRUE(status) << "the program did not exit";
      EXPECT_TRUE(status->exited) << "signal " << status->code;
      EXPECT_EQ(status->code, 1);
      break;
    }
    case EndsOn::kX11: {
      const auto window = testsupport::FindWindowByName(x->Connection(), "Form1", 30s);
      ASSERT_TRUE(window) << "no window on the X server; the program said: " << program.Stderr();
      if (auto* weston = compositor.Weston()) {
        // One look without waiting is enough here: the form is already up on the X server, so the
        // program has made its choice.
        EXPECT_EQ(FormOnWeston(*weston), std::nullopt) << "the form shows on the compositor too";
      }
      EXPECT_TRUE(program.Running());
      break;
    }
    case EndsOn::kWayland: {
      auto* weston = compositor.Weston();
      // Ends early if the program dies, so that the assertion after it can show the program's own
      // words.
      ASSERT_TRUE(testsupport::WaitUntil(
          [&] { return !program.Running() || FormOnWeston(*weston).has_value(); }, 30s, 20ms));
      ASSERT_TRUE(program.Running()) << "the program ended; it said: " << program.Stderr();
      EXPECT_TRUE(FormOnWeston(*weston)) << "the form shows nowhere on the compositor";
      if (x) {
        EXPECT_EQ(testsupport::FindWindowByName(x->Connection(), "Form1", 0ms), std::nullopt);
      }
      break;
    }
  }
  // The whole of standard error is compared, so an empty expectation means that the program chose
  // in silence. A warning such as the one for "bogus" must appear even though the program goes on
  // to run.
  EXPECT_EQ(program.Stderr(), copy.Expected(row.errors));
  EXPECT_EQ(program.Stdout(), "");
}

// gtest builds the test names from these, so each row's name must be unique and made of letters
// and digits.
INSTANTIATE_TEST_SUITE_P(Cases, WindowSystemChoiceTest, testing::ValuesIn(kChoiceCases),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace faults
