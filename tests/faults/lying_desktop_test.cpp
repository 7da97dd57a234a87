// A desktop that lies to the program while both labels pulse: impossible
// frame extents, a compositing manager that comes and goes at once, odd
// WM_PROTOCOLS messages, configure storms, the window manager replaced or
// killed, the window taken out of its frame. The program reads every such
// input soundly or ignores it; once the desktop is sane again a hover gives
// the designed cycle, nothing keeps pulsing, and it exits cleanly.

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <signal.h>
#include <stdlib.h>

#include <array>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <string>
#include <system_error>
#include <thread>

#include "tests/app/app_session.h"
#include "tests/app/clean_exit.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using e2e::AppSession;
using e2e::kOneCycle;
using e2e::Seen;
using e2e::StartsWith;

constexpr unsigned kDefaultSeed = 20261218;
constexpr int kDefaultRounds = 4000;
// The pointer goes over to the other label this often, so that both pulse.
constexpr int kRoundsPerLabel = 40;
// How long a running cycle may take to end on a busy machine, under a
// sanitizer (it takes six ticks of 128 ms).
constexpr auto kCycleEndCap = 15s;

int FromEnvironment(const char* name, int fallback) {
  const char* value = std::getenv(name);
  return value != nullptr && *value != '\0' ? std::atoi(value) : fallback;
}

// A label's timer holds a system timer only while it runs: with none left,
// no pulse goes on and none can start without a new entry. False also when
// the program's descriptors cannot be read.
bool NoTimerRuns(pid_t pid) {
  std::error_code error;
  std::filesystem::directory_iterator descriptors("/proc/" + std::to_string(pid) + "/fd", error);
  if (error)
    return false;
  for (const auto& descriptor : descriptors) {
    std::error_code ignored;
    if (std::filesystem::read_symlink(descriptor.path(), ignored) == "anon_inode:[timerfd]")
      return false;
  }
  return true;
}

// A window manager of the test's own, started to replace whichever runs.
class ReplacingWindowManager {
 public:
  explicit ReplacingWindowManager(const std::string& display) {
    char folder[] = "/tmp/hoverpulse-wm-XXXXXX";
    if (mkdtemp(folder) != nullptr)
      home_ = folder;
    process_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{"openbox", "--sm-disable", "--replace"},
        testsupport::ChildProcess::Environment{
            {"DISPLAY", display}, {"HOME", home_}, {"XDG_CONFIG_HOME", home_}});
  }
  ~ReplacingWindowManager() {
    process_.reset();
    std::error_code ignored;
    std::filesystem::remove_all(home_, ignored);
  }
  ReplacingWindowManager(const ReplacingWindowManager&) = delete;
  ReplacingWindowManager& operator=(const ReplacingWindowManager&) = delete;

  void Kill() { process_->Signal(SIGKILL); }

 private:
  std::string home_;
  std::unique_ptr<testsupport::ChildProcess> process_;
};

class LyingDesktop {
 public:
  LyingDesktop(AppSession& app, unsigned seed)
      : app_(app), display_(app.Connection()), client_(app.Client()), random_(seed) {}

  // One lie, chosen at random; now and then a heavy one.
  void Round() {
    const int kind = Uniform(0, 999);
    if (kind < 300) {
      LieAboutFrameExtents();
    } else if (kind < 450) {
      FlickerCompositorSelection();
    } else if (kind < 650) {
      SendOddClientMessage();
    } else if (kind < 850) {
      SendSyntheticConfigure();
    } else if (kind < 930) {
      ConfigureForReal();
    } else if (kind < 990) {
      LieAboutWindowState();
    } else if (kind < 994) {
      ReplaceWindowManager();
    } else if (kind < 997) {
      KillWindowManager();
    } else {
      TakeOutOfItsFrame();
    }
    XSync(display_, False);
  }

  // A window manager that tells the truth, the window where it was designed
  // to be, and no compositing manager.
  void MakeSane() {
    XSetSelectionOwner(display_, XInternAtom(display_, "_NET_WM_CM_S0", False), None, CurrentTime);
    // The state lies would reach the next window manager too (it takes the
    // window's state from these), so they go with the old one.
    KillWindowManager();
    wm_.reset();
    testsupport::WaitUntil([&] { return !Framed(); }, 5s);
    XDeleteProperty(display_, client_, Intern("_NET_WM_STATE"));
    XDeleteProperty(display_, client_, Intern("WM_STATE"));
    XMapWindow(display_, client_);
    XSync(display_, False);
    wm_ = std::make_unique<ReplacingWindowManager>(app_.X().DisplayName());
    testsupport::WaitUntil([&] { return Framed(); }, 10s);
    XMapWindow(display_, client_);
    XSync(display_, False);
    for (int attempt = 0; attempt < 3; ++attempt) {
      app_.ResizeWindow(210, 99);
      app_.MoveWindow(545, 333);
      XSync(display_, False);
      if (testsupport::WaitUntil([&] { return AtDesignedPlace(); }, 3s))
        break;
    }
  }

  bool AtDesignedPlace() {
    const e2e::Point outer = app_.Outer();
    const auto area = app_.ClientArea();
    return Framed() && outer.x == 545 && outer.y == 333 && area.width > 0 && area.height > 0;
  }

 private:
  int Uniform(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
  long AnyLong() {
    static const long kOdd[] = {0, -1, 1, 4, 23, 511, 512, 513, 100000, INT_MIN, INT_MAX, LONG_MIN};
    if (Uniform(0, 2) == 0)
      return static_cast<long>(random_());
    return kOdd[Uniform(0, static_cast<int>(std::size(kOdd)) - 1)];
  }
  Atom Intern(const char* name) { return XInternAtom(display_, name, False); }

  bool Framed() {
    ::Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display_, client_, &root, &parent, &children, &count) == 0)
      return false;
    if (children != nullptr)
      XFree(children);
    return parent != root &&
           testsupport::ReadCardinalProperty(display_, client_, "_NET_FRAME_EXTENTS").size() == 4;
  }

  void LieAboutFrameExtents() {
    const Atom property = Intern("_NET_FRAME_EXTENTS");
    if (Uniform(0, 9) == 0) {
      XDeleteProperty(display_, client_, property);
      return;
    }
    static const Atom kTypes[] = {XA_CARDINAL, XA_ATOM, XA_STRING, XA_INTEGER};
    const Atom type = kTypes[Uniform(0, 3)];
    const int format = std::array{8, 16, 32}[static_cast<std::size_t>(Uniform(0, 2))];
    const int count = Uniform(0, 6);
    std::vector<long> longs;
    for (int i = 0; i < count; ++i)
      longs.push_back(AnyLong());
    std::vector<short> shorts(longs.begin(), longs.end());
    std::vector<char> bytes(longs.begin(), longs.end());
    const unsigned char* data = format == 32   ? reinterpret_cast<unsigned char*>(longs.data())
                                : format == 16 ? reinterpret_cast<unsigned char*>(shorts.data())
                                               : reinterpret_cast<unsigned char*>(bytes.data());
    XChangeProperty(display_, client_, property, type, format, PropModeReplace, data, count);
  }

  // An owner that appears and is gone again at once, by destruction or by
  // giving the selection up.
  void FlickerCompositorSelection() {
    const ::Window owner = XCreateSimpleWindow(display_, app_.X().Root(), 0, 0, 1, 1, 0, 0, 0);
    const Atom selection = Intern("_NET_WM_CM_S0");
    XSetSelectionOwner(display_, selection, owner, CurrentTime);
    if (Uniform(0, 1) == 0) {
      XSetSelectionOwner(display_, selection, None, CurrentTime);
      if (Uniform(0, 3) == 0)
        XSync(display_, False);
    }
    XDestroyWindow(display_, owner);
  }

  // WM_PROTOCOLS with whatever data, in any format, and other messages; a
  // close request in a format other than 32 is no close request.
  void SendOddClientMessage() {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = client_;
    const int which = Uniform(0, 3);
    event.xclient.message_type = which == 0   ? Intern("_NET_WM_STATE")
                                 : which == 1 ? static_cast<Atom>(Uniform(0, 400))
                                              : Intern("WM_PROTOCOLS");
    event.xclient.format = std::array{8, 16, 32}[static_cast<std::size_t>(Uniform(0, 2))];
    for (long& l : event.xclient.data.l)
      l = AnyLong();
    const Atom protocol =
        std::array{Intern("WM_TAKE_FOCUS"), Intern("_NET_WM_PING"), Intern("WM_DELETE_WINDOW"),
                   static_cast<Atom>(0), static_cast<Atom>(Uniform(1, 400))}[Uniform(0, 4)];
    if (Uniform(0, 1) == 0)
      event.xclient.data.l[0] = static_cast<long>(protocol);
    const bool closes = event.xclient.message_type == Intern("WM_PROTOCOLS") &&
                        event.xclient.format == 32 &&
                        static_cast<Atom>(event.xclient.data.l[0]) == Intern("WM_DELETE_WINDOW");
    if (closes)
      event.xclient.data.l[0] = static_cast<long>(Intern("WM_TAKE_FOCUS"));
    XSendEvent(display_, client_, False, NoEventMask, &event);
  }

  // A window manager tells a client where it stands with a synthetic
  // ConfigureNotify; this one says anything.
  void SendSyntheticConfigure() {
    const int storm = Uniform(1, 20);
    for (int i = 0; i < storm; ++i) {
      XEvent event{};
      event.xconfigure.type = ConfigureNotify;
      event.xconfigure.event = client_;
      event.xconfigure.window = client_;
      event.xconfigure.x = static_cast<int>(AnyLong());
      event.xconfigure.y = static_cast<int>(AnyLong());
      event.xconfigure.width = static_cast<int>(AnyLong());
      event.xconfigure.height = static_cast<int>(AnyLong());
      event.xconfigure.border_width = Uniform(-5, 5);
      XSendEvent(display_, client_, False, StructureNotifyMask, &event);
    }
  }

  void ConfigureForReal() {
    const int storm = Uniform(1, 10);
    for (int i = 0; i < storm; ++i) {
      XMoveResizeWindow(display_, client_, Uniform(-100, 1200), Uniform(-100, 1000),
                        static_cast<unsigned>(Uniform(1, 600)),
                        static_cast<unsigned>(Uniform(1, 400)));
    }
  }

  void LieAboutWindowState() {
    const Atom wm_state = Intern("WM_STATE");
    if (Uniform(0, 1) == 0) {
      const long state[] = {AnyLong(), AnyLong()};
      XChangeProperty(display_, client_, wm_state, Uniform(0, 3) == 0 ? XA_CARDINAL : wm_state, 32,
                      PropModeReplace, reinterpret_cast<const unsigned char*>(state),
                      Uniform(0, 2));
    } else {
      std::vector<long> atoms;
      for (int i = Uniform(0, 4); i > 0; --i)
        atoms.push_back(Uniform(0, 1) == 0 ? static_cast<long>(Intern("_NET_WM_STATE_HIDDEN"))
                                           : AnyLong());
      XChangeProperty(display_, client_, Intern("_NET_WM_STATE"), XA_ATOM, 32, PropModeReplace,
                      reinterpret_cast<const unsigned char*>(atoms.data()),
                      static_cast<int>(atoms.size()));
    }
  }

  // The random pauses after a lie are part of the lying: the program must
  // cope with whatever time passes before the next one.
  void ReplaceWindowManager() {
    wm_ = std::make_unique<ReplacingWindowManager>(app_.X().DisplayName());
    std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(0, 300)));
  }

  // Killed, the window manager leaves the window to the server, which puts
  // it back on the root.
  void KillWindowManager() {
    if (wm_) {
      wm_->Kill();
    } else {
      app_.X().StopWindowManager();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(0, 200)));
  }

  // Another client reparents the window into a window of its own, and later
  // (maybe) back onto the root.
  void TakeOutOfItsFrame() {
    const ::Window holder = XCreateSimpleWindow(display_, app_.X().Root(), Uniform(0, 800),
                                                Uniform(0, 600), 300, 200, 0, 0, 0xFFFFFF);
    XMapWindow(display_, holder);
    XReparentWindow(display_, client_, holder, Uniform(-20, 50), Uniform(-20, 50));
    XSync(display_, False);
    std::this_thread::sleep_for(std::chrono::milliseconds(Uniform(0, 100)));
    XReparentWindow(display_, client_, app_.X().Root(), 545, 333);
    XMapWindow(display_, client_);
    XDestroyWindow(display_, holder);
  }

  AppSession& app_;
  Display* display_;
  ::Window client_;
  std::mt19937 random_;
  std::unique_ptr<ReplacingWindowManager> wm_;
};

TEST(LyingDesktop, BothLabelsPulseThroughThousandsOfLiesAndTheCycleIsIntactAfterwards) {
  const unsigned seed = static_cast<unsigned>(
      FromEnvironment("HOVERPULSE_FUZZ_SEED", static_cast<int>(kDefaultSeed)));
  const int rounds = FromEnvironment("HOVERPULSE_FUZZ_ROUNDS", kDefaultRounds);
  RecordProperty("seed", static_cast<int>(seed));
  RecordProperty("rounds", rounds);
  std::printf("seed %u, %d rounds\n", seed, rounds);

  AppSession app;
  LyingDesktop desktop(app, seed);
  for (int round = 0; round < rounds; ++round) {
    if (round % kRoundsPerLabel == 0) {
      app.HoverLabel((round / kRoundsPerLabel) % 2 == 0 ? e2e::kLabel1 : e2e::kLabel2);
    }
    desktop.Round();
    ASSERT_TRUE(app.Program().Running())
        << "ended in round " << round << ": " << app.Program().Stderr();
    // Only paces the lies against the pulse's ticks; nothing is waited for
    // here: what the program made of them is judged once the desktop is sane.
    std::this_thread::sleep_for(1ms);
  }

  desktop.MakeSane();
  ASSERT_TRUE(desktop.AtDesignedPlace());
  // Whatever pulse still runs from the fuzz plays out first.
  app.HoverNothing();
  const pid_t pid = app.Program().Pid();
  ASSERT_TRUE(testsupport::WaitUntil([&] { return NoTimerRuns(pid); }, kCycleEndCap))
      << "a label's timer still runs with the pointer away from both";
  for (const e2e::Point label : {e2e::kLabel1, e2e::kLabel2}) {
    SCOPED_TRACE(label.x == e2e::kLabel1.x ? "Label1" : "Label2");
    auto observer = app.Observe(label);
    app.HoverNothing();
    app.WaitForStillClientArea();
    observer->TakeReference();
    app.HoverLabel(label);
    const auto hovered = e2e::Record({observer.get()}, 1200ms);
    EXPECT_TRUE(StartsWith(e2e::Sequence(hovered[0]), kOneCycle)) << e2e::Explain(hovered[0]);
    // Away from the label the running cycle ends, and nothing follows.
    app.HoverNothing();
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] { return NoTimerRuns(pid) && observer->Look() == Seen::kNothing; }, kCycleEndCap))
        << "the cycle never ended; the label shows " << e2e::Describe(observer->Look());
    const auto after = e2e::Record({observer.get()}, 1000ms);
    EXPECT_EQ(e2e::Sequence(after[0]), std::vector<Seen>{Seen::kNothing}) << e2e::Explain(after[0]);
  }
  EXPECT_TRUE(e2e::ClosesCleanly(app));
}

}  // namespace
}  // namespace faults
