// The real program with its standard error closed, a pipe whose reader has
// gone, or a file, on every way the pulse reaches the screen. A fontconfig
// set-up with a warning in it makes the program write to standard error as it
// starts; it must still show its labels, pulse and answer, and when its X
// server or its Wayland compositor goes, say so (where anyone can read it)
// and exit with status 1.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/app/drawing_paths.h"
#include "tests/app/pulse_observer.h"
#include "tests/faults/native_form.h"
#include "tests/faults/sway_program_desktop.h"
#include "tests/support/child_process.h"
#include "tests/support/x_session.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using testsupport::ErrorStream;

constexpr char kLostServer[] = "hoverpulse: lost the connection to the X server\n";
constexpr char kLostCompositor[] = "hoverpulse: lost the connection to the Wayland display\n";

struct StreamCase {
  const char* name;
  ErrorStream errors;
};

struct StreamsParam {
  e2e::DrawingPath path;
  StreamCase stream;
};

void PrintTo(const StreamsParam& param, std::ostream* out) {
  *out << param.path.name << "/" << param.stream.name;
}

// The font set-up the tests use, with an element fontconfig does not know:
// it warns on standard error as it reads it.
class WarningFontConfig {
 public:
  WarningFontConfig() : path_("/tmp/hoverpulse-warning-fonts-" + std::to_string(getpid())) {
    const char* base = std::getenv("FONTCONFIG_FILE");
    std::ofstream out(path_);
    out << "<?xml version=\"1.0\"?>\n<!DOCTYPE fontconfig SYSTEM \"fonts.dtd\">\n<fontconfig>\n";
    if (base != nullptr)
      out << "  <include>" << base << "</include>\n";
    out << "  <no-such-element/>\n</fontconfig>\n";
  }
  ~WarningFontConfig() { unlink(path_.c_str()); }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

class StandardStreamsTest : public testing::TestWithParam<StreamsParam> {
 protected:
  void SetUp() override {
    if (auto missing = e2e::MissingFor(GetParam().path))
      GTEST_SKIP() << *missing << " is not installed";
    const auto& options = GetParam().path.options;
    if (GetParam().path.native) {
      native_ = std::make_unique<SwayProgramDesktop>(
          NativeStart{.screen_width = options.width,
                      .screen_height = options.height,
                      .environment = {{"FONTCONFIG_FILE", fonts_.Path()}},
                      .errors = GetParam().stream.errors});
      return;
    }
    session_ = std::make_unique<testsupport::XSession>(options);
    auto environment = session_->ClientEnvironment();
    environment.emplace_back("FONTCONFIG_FILE", fonts_.Path());
    program_ = std::make_unique<testsupport::ChildProcess>(
        std::vector<std::string>{e2e::ProgramPath()}, environment, std::vector<std::string>{},
        GetParam().stream.errors);
  }

  Display* Connection() { return session_->Connection(); }
  testsupport::ChildProcess& Program() { return native_ ? native_->Program() : *program_; }

  bool Painted(::Window window) {
    return testsupport::ReadCardinalProperty(Connection(), window, "_HOVERPULSE_PAINTED") ==
           std::vector<long>{1};
  }

  testsupport::Image Capture(const testsupport::ScreenRect& area) {
    if (native_)
      return native_->Desktop().Capture(area.x, area.y, area.width, area.height);
    return session_->Capture(area.x, area.y, area.width, area.height);
  }

  void MovePointer(int x, int y) {
    if (native_)
      native_->Desktop().MovePointer(x, y);
    else
      session_->MovePointer(x, y);
  }

  testsupport::ScreenRect ClientArea() {
    if (!native_)
      return testsupport::ClientAreaOnScreen(Connection(), *window_);
    const e2e::Point origin = native_->ClientOrigin();
    return {origin.x, origin.y, kFormClientWidth, kFormClientHeight};
  }

  // Whether the label's text shows: some pixel of it differs from the rest.
  bool ShowsLabel(e2e::Point client, e2e::Point label) {
    const auto shown =
        Capture({client.x + label.x, client.y + label.y, e2e::kLabelWidth, e2e::kLabelHeight});
    for (const auto pixel : shown.pixels) {
      if (pixel != shown.pixels.front())
        return true;
    }
    return false;
  }

  // The X window titled Form1, once the program has painted it and its
  // labels show; a native form is found so as it starts.
  void WaitForShownForm() {
    if (native_)
      return;
    window_ = testsupport::FindWindowByName(Connection(), "Form1", 30s);
    ASSERT_TRUE(window_) << "no window; " << (program_->Running() ? "running" : "ended");
    ASSERT_TRUE(testsupport::WaitUntil([&] { return Painted(*window_); }, 30s)) << "never painted";
    ASSERT_TRUE(testsupport::WaitUntil(
        [&] {
          const auto area = ClientArea();
          return ShowsLabel({area.x, area.y}, e2e::kLabel1) &&
                 ShowsLabel({area.x, area.y}, e2e::kLabel2);
        },
        30s))
        << "the labels never showed";
  }

  // Hovers Label1 and waits until the screen has gone through one whole
  // cycle of its pulse.
  bool SeesOneCycle() {
    const auto area = ClientArea();
    const e2e::Point client{area.x, area.y};
    MovePointer(client.x + 90, client.y + area.height - 8);
    e2e::PulseObserver observer(
        [this](const testsupport::ScreenRect& watched) { return Capture(watched); },
        [client] { return client; }, e2e::Watch{e2e::kLabel1});
    observer.TakeReference();
    MovePointer(client.x + e2e::kLabel1.x + e2e::kLabelWidth / 2,
                client.y + e2e::kLabel1.y + e2e::kLabelHeight / 2);
    std::vector<e2e::Seen> seen;
    auto cycle_seen = [&] {
      for (std::size_t start = 0; start < seen.size(); ++start) {
        if (e2e::StartsWith({seen.begin() + static_cast<long>(start), seen.end()}, e2e::kOneCycle))
          return true;
      }
      return false;
    };
    e2e::Record({&observer}, 30s, cycle_seen, [&](const std::vector<e2e::Seen>& now) {
      if (seen.empty() || seen.back() != now[0])
        seen.push_back(now[0]);
    });
    if (!cycle_seen())
      ADD_FAILURE() << "no whole cycle; seen: " << e2e::Describe(seen);
    return cycle_seen();
  }

  // A Wayland session's Xwayland is the compositor's to end, not the test's;
  // a native program's compositor is the test's own.
  bool CanLoseDisplay() { return native_ || !session_->OnWayland(); }

  void LoseDisplay() {
    if (native_)
      native_->KillCompositor();
    else
      session_->KillServer();
  }

  void CloseWindow() {
    if (native_)
      native_->Close();
    else
      testsupport::SendDeleteWindow(Connection(), *window_);
  }

  const char* LostDisplayMessage() const { return native_ ? kLostCompositor : kLostServer; }

  WarningFontConfig fonts_;
  std::unique_ptr<testsupport::XSession> session_;
  std::unique_ptr<testsupport::ChildProcess> program_;
  std::optional<::Window> window_;
  std::unique_ptr<SwayProgramDesktop> native_;
};

TEST_P(StandardStreamsTest, ShowsPulsesAndEndsAsItShould) {
  ASSERT_NO_FATAL_FAILURE(WaitForShownForm());
  ASSERT_TRUE(SeesOneCycle());

  const ErrorStream errors = GetParam().stream.errors;
  // Where the display cannot be taken away, the window is asked to close.
  const bool lose_display = errors != ErrorStream::kClosed && CanLoseDisplay();
  if (lose_display)
    LoseDisplay();
  else
    CloseWindow();
  const auto status = Program().Wait(testsupport::kExitBound);
  ASSERT_TRUE(status) << "the program did not end";
  EXPECT_TRUE(status->exited) << "ended by signal " << status->code;
  EXPECT_EQ(status->code, lose_display ? 1 : 0);
  if (errors == ErrorStream::kFile) {
    const std::string written = Program().Stderr();
    EXPECT_NE(written.find("Fontconfig warning"), std::string::npos) << written;
    if (lose_display) {
      EXPECT_NE(written.find(LostDisplayMessage()), std::string::npos) << written;
    }
  }
  EXPECT_EQ(Program().Stdout(), "");
}

std::vector<StreamsParam> AllCases() {
  const StreamCase streams[] = {
      {"StderrClosed", ErrorStream::kClosed},
      {"StderrBrokenPipe", ErrorStream::kBrokenPipe},
      {"StderrFile", ErrorStream::kFile},
  };
  std::vector<StreamsParam> cases;
  for (const auto& path : e2e::DrawingPaths()) {
    for (const auto& stream : streams)
      cases.push_back({path, stream});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Paths, StandardStreamsTest, testing::ValuesIn(AllCases()),
                         [](const auto& info) {
                           return std::string(info.param.path.name) + "_" + info.param.stream.name;
                         });

}  // namespace
}  // namespace faults
