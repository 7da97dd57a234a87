#include "tests/faults/sway_program_desktop.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/faults/native_form.h"
#include "tests/support/native_program_environment.h"
#include "tests/support/wayland/sway_tree.h"

namespace faults {
namespace {

using namespace std::chrono_literals;

constexpr char kAppId[] = "hoverpulse";
constexpr char kFormTitle[] = "Form1";
// The application's title, the executable's name capitalised.
constexpr char kBoxTitle[] = "Hoverpulse";
constexpr char kMarkName[] = "HOVERPULSE_FAULTS_NATIVE_SWAY";
constexpr std::uint32_t kFace = 0xF0F0F0;

using testsupport::SwayView;

std::string RuntimeDir(const testsupport::WaylandDesktop& desktop) {
  for (const auto& [key, value] : desktop.WaylandClientEnvironment().set) {
    if (key == "XDG_RUNTIME_DIR")
      return value;
  }
  return {};
}

// The program's windows other than its form.
std::vector<SwayView> ErrorBoxViews(const testsupport::WaylandDesktop& desktop) {
  std::vector<SwayView> boxes;
  for (auto& view : testsupport::SwayViews(testsupport::SwayTree(RuntimeDir(desktop)))) {
    if (view.app_id == kAppId && view.title != kFormTitle)
      boxes.push_back(std::move(view));
  }
  return boxes;
}

// The middle of the box's OK button: centred, its bottom edge the box's
// margin above the box's.
e2e::Point OkButtonMiddle(const testsupport::WindowArea& box) {
  constexpr int kMargin = 12, kButtonHeight = 23;
  return {box.x + box.width / 2, box.y + box.height - kMargin - kButtonHeight / 2};
}

bool InkIn(const testsupport::Image& screen, const testsupport::WindowArea& client,
           e2e::Point label) {
  for (int y = 0; y < e2e::kLabelHeight; ++y) {
    for (int x = 0; x < e2e::kLabelWidth; ++x) {
      const int at_x = client.x + label.x + x, at_y = client.y + label.y + y;
      if (screen.Contains(at_x, at_y) && screen.At(at_x, at_y) != kFace)
        return true;
    }
  }
  return false;
}

bool Overlaps(const testsupport::WindowArea& a, const testsupport::ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

std::string NewMark() {
  static std::atomic<int> sessions{0};
  return std::to_string(getpid()) + "-" + std::to_string(++sessions);
}

}  // namespace

SwayProgramDesktop::SwayProgramDesktop(const NativeStart& start) : start_(start), mark_(NewMark()) {
  desktop_ = testsupport::StartWaylandDesktop(testsupport::Wayland::kSway, start.screen_width,
                                              start.screen_height, {{kMarkName, mark_}},
                                              {.xwayland = false});
  auto environment = testsupport::NativeProgramEnvironment(*desktop_, cursors_);
  environment.set.insert(environment.set.end(), start.environment.begin(), start.environment.end());
  program_ =
      std::make_unique<testsupport::ChildProcess>(std::vector<std::string>{e2e::ProgramPath()},
                                                  environment.set, environment.unset, start.errors);
  WaitForForm();
}

SwayProgramDesktop::~SwayProgramDesktop() = default;

// sway places the form where it likes and tells where its content is without
// the title bar it draws: the picture says where the form is, once both
// labels are painted.
void SwayProgramDesktop::WaitForForm() {
  std::optional<testsupport::WindowArea> found;
  testsupport::WaitUntil(
      [&] {
        if (!program_->Running())
          return true;
        const auto screen = desktop_->Capture(0, 0, start_.screen_width, start_.screen_height);
        found = FindFormIn(screen);
        return found && InkIn(screen, *found, e2e::kLabel1) && InkIn(screen, *found, e2e::kLabel2);
      },
      60s, 50ms);
  if (!program_->Running())
    throw std::runtime_error("the program ended; it said: " + program_->Stderr());
  if (!found)
    throw std::runtime_error("the program's form never showed; it said: " + program_->Stderr());
  client_ = *found;
}

void SwayProgramDesktop::HoverLabel(e2e::Point label) {
  desktop_->MovePointer(client_.x + label.x + e2e::kLabelWidth / 2,
                        client_.y + label.y + e2e::kLabelHeight / 2);
}

void SwayProgramDesktop::HoverNothing() {
  desktop_->MovePointer(client_.x + 90, client_.y + client_.height - 8);
}

std::unique_ptr<e2e::PulseObserver> SwayProgramDesktop::Observe(e2e::Point label) {
  return std::make_unique<e2e::PulseObserver>(
      [this](const testsupport::ScreenRect& area) {
        return desktop_->Capture(area.x, area.y, area.width, area.height);
      },
      [this] { return ClientOrigin(); }, e2e::Watch{label});
}

// The form may open under the pointer: the pointer enters it anew only from
// outside it.
LabelWatch SwayProgramDesktop::WatchLabels() {
  desktop_->MovePointer(start_.screen_width - 1, start_.screen_height - 1);
  HoverNothing();
  LabelWatch watch{Observe(e2e::kLabel1), Observe(e2e::kLabel2)};
  watch.label1->TakeReference();
  watch.label2->TakeReference();
  return watch;
}

// sway hands the program its events in the order they happened and takes
// the program's requests in the order they were sent: whatever the test
// made happen before, the program meets before anything the test does next,
// and whatever the program asked for before a frame that has been seen is
// already in sway's tree. There is nothing to wait for but the program.
bool SwayProgramDesktop::HandledWhatCameBefore(std::chrono::milliseconds) {
  return program_->Running();
}

// The box's text is pixels only on Wayland: it is told by its caption, the
// program's title, and its app_id, the program's.
testing::AssertionResult SwayProgramDesktop::FindErrorBox(const std::string&,
                                                          std::chrono::milliseconds cap) {
  std::vector<SwayView> boxes;
  if (!testsupport::WaitUntil([&] { return !(boxes = ErrorBoxViews(*desktop_)).empty(); }, cap,
                              20ms))
    return testing::AssertionFailure() << "no window of the program's but its form";
  if (boxes.front().title != kBoxTitle)
    return testing::AssertionFailure() << "the box's caption is \"" << boxes.front().title << "\"";
  return testing::AssertionSuccess();
}

bool SwayProgramDesktop::MoveErrorBoxAside(const e2e::PulseObserver& watched,
                                           std::chrono::milliseconds cap) {
  desktop_->RunCommand(std::string("[title=\"^") + kBoxTitle + "$\"] move absolute position " +
                       std::to_string(client_.x) + " " +
                       std::to_string(client_.y + client_.height + 40));
  return testsupport::WaitUntil(
      [&] {
        const auto boxes = ErrorBoxViews(*desktop_);
        return !boxes.empty() &&
               !Overlaps(boxes.front().content, watched.AreaFor(watched.Client()));
      },
      cap, 20ms);
}

std::size_t SwayProgramDesktop::ErrorBoxCount() {
  return ErrorBoxViews(*desktop_).size();
}

// A click on the OK button of each box in turn, the pointer resting on it
// first so that the box sees the press over its button.
testing::AssertionResult SwayProgramDesktop::DismissErrorBoxes(std::chrono::milliseconds cap) {
  std::vector<SwayView> boxes;
  while (!(boxes = ErrorBoxViews(*desktop_)).empty()) {
    const std::size_t before = boxes.size();
    const e2e::Point ok = OkButtonMiddle(boxes.front().content);
    desktop_->MovePointer(ok.x, ok.y);
    desktop_->RunCommand("seat seat0 cursor press button1");
    desktop_->RunCommand("seat seat0 cursor release button1");
    if (!testsupport::WaitUntil([&] { return ErrorBoxCount() < before; }, cap, 20ms))
      return testing::AssertionFailure()
             << "a click on OK did not dismiss the box: " << ErrorBoxCount() << " left";
  }
  return testing::AssertionSuccess();
}

void SwayProgramDesktop::Close() {
  desktop_->RunCommand(std::string("[app_id=\"") + kAppId + "\"] kill");
}

void SwayProgramDesktop::KillCompositor() {
  const auto sway = ProcessMarked("sway", std::string(kMarkName) + "=" + mark_);
  if (!sway)
    throw std::runtime_error("sway's process was not found");
  kill(*sway, SIGKILL);
}

}  // namespace faults
