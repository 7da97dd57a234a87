// The program's own form and handlers in-process as a native client of
// weston (no Xwayland), each step of the pulse driven by the test: a tick
// happens when the test calls the timer's handler, and the test then waits
// until weston's screen shows exactly what that tick must show. weston has
// no pointer to drive and tells no client where its window lies: the hover
// handlers are called directly and the window is found in a capture.

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/graphics_library.h"
#include "app/unit1.h"
#include "platform/application.h"
#include "platform/backend/wayland_backend_loader.h"
#include "platform/core/window_system.h"
#include "platform/window_system_setup.h"
#include "tests/app/form_in_process.h"
#include "tests/app/loop_until.h"
#include "tests/app/pulse_observer.h"
#include "tests/support/wayland_desktop.h"

namespace e2e {
namespace {

constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;
constexpr int kClientWidth = 202;
constexpr int kClientHeight = 72;
constexpr std::uint32_t kFace = 0xF0F0F0;
constexpr Point kLabel1{112, 32};
constexpr Point kLabel2{32, 32};
// The pulse never reads its timers' interval; one this long keeps them
// from ticking during a test, whatever enables them.
constexpr unsigned kNeverMilliseconds = 24u * 60 * 60 * 1000;

enum class Do { kEnter1, kLeave1, kTick1, kEnter2, kLeave2, kTick2 };

struct TimerState {
  int counter;
  bool enabled;
};

struct Step {
  Do act;
  // The step each label shows once a tick is done; 0: nothing.
  int label1 = 0;
  int label2 = 0;
  std::optional<TimerState> timer1 = std::nullopt;
  std::optional<TimerState> timer2 = std::nullopt;
};

struct Scenario {
  const char* name;
  std::vector<Step> steps;
};

std::vector<Step> Join(std::initializer_list<std::vector<Step>> parts) {
  std::vector<Step> steps;
  for (const auto& part : parts)
    steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

std::vector<Step> Ticks(Do tick, int first, int last) {
  std::vector<Step> steps;
  for (int step = first; step <= last; ++step) {
    steps.push_back(tick == Do::kTick1 ? Step{.act = tick, .label1 = step}
                                       : Step{.act = tick, .label2 = step});
  }
  return steps;
}

const Step kLabel1CycleGoesOn{.act = Do::kTick1, .timer1 = TimerState{0, true}};
const Step kLabel1CycleEnds{.act = Do::kTick1, .timer1 = TimerState{0, false}};
const Step kLabel2CycleEnds{.act = Do::kTick2, .timer2 = TimerState{0, false}};

const Scenario kScenarios[] = {
    {"ContinuousHoverRepeatsWithNoGap", Join({{{.act = Do::kEnter1}},
                                              Ticks(Do::kTick1, 1, 5),
                                              {kLabel1CycleGoesOn},
                                              Ticks(Do::kTick1, 1, 5),
                                              {kLabel1CycleGoesOn, {.act = Do::kLeave1}},
                                              Ticks(Do::kTick1, 1, 5),
                                              {kLabel1CycleEnds}})},
    {"LeavingMidCycleFinishesTheCycleThenStops", Join({{{.act = Do::kEnter1}},
                                                       Ticks(Do::kTick1, 1, 2),
                                                       {{.act = Do::kLeave1}},
                                                       Ticks(Do::kTick1, 3, 5),
                                                       {kLabel1CycleEnds}})},
    {"Label2PulsesAlone", Join({{{.act = Do::kEnter2}},
                                Ticks(Do::kTick2, 1, 3),
                                {{.act = Do::kLeave2}},
                                Ticks(Do::kTick2, 4, 5),
                                {kLabel2CycleEnds}})},
    // Each tick's repaint wipes the other label's outline.
    {"BothLabelsPulseAtOnceEachWithItsOwnAlpha",
     Join({{{.act = Do::kEnter1}},
           Ticks(Do::kTick1, 1, 3),
           {{.act = Do::kEnter2},
            {.act = Do::kTick2, .label2 = 1},
            {.act = Do::kTick1, .label1 = 4},
            {.act = Do::kTick2, .label2 = 2},
            {.act = Do::kTick2, .label2 = 3},
            {.act = Do::kTick1, .label1 = 5},
            {.act = Do::kLeave1},
            {.act = Do::kTick2, .label2 = 4},
            {.act = Do::kTick1, .timer1 = TimerState{0, false}},
            {.act = Do::kLeave2},
            {.act = Do::kTick2, .label2 = 5},
            kLabel2CycleEnds}})},
};

void EndTheProgram() {
  platform::Application->DestroyForms();
  app_drawing::StopGraphics();
  platform::CloseWindowSystem();
}

// The test process as a native client of the desktop alone: no X display
// to fall back to, and the Wayland backend asked for by name.
void BecomeClientOf(const testsupport::WaylandDesktop& desktop) {
  const auto environment = desktop.WaylandClientEnvironment();
  for (const std::string& name : environment.unset)
    unsetenv(name.c_str());
  for (const auto& [name, value] : environment.set)
    setenv(name.c_str(), value.c_str(), 1);
  setenv("HOVERPULSE_BACKEND", "wayland", 1);
  platform::UseLinkedWaylandBackend(platform::WaylandBackendTable());
}

bool IsFace(const testsupport::Image& screen, int x, int y) {
  return screen.Contains(x, y) && screen.At(x, y) == kFace;
}

// The client area: the topmost row of exactly its width in the face
// colour, under a row that is not, with its height of that colour down
// both sides.
std::optional<Point> FindClientArea(const testsupport::Image& screen) {
  const auto run_at = [&](int x, int y) {
    if (IsFace(screen, x - 1, y) || IsFace(screen, x + kClientWidth, y))
      return false;
    for (int dx = 0; dx < kClientWidth; ++dx) {
      if (!IsFace(screen, x + dx, y))
        return false;
    }
    return true;
  };
  const auto sides_at = [&](int x, int y) {
    for (int dy = 0; dy < kClientHeight; ++dy) {
      if (!IsFace(screen, x, y + dy) || !IsFace(screen, x + kClientWidth - 1, y + dy))
        return false;
    }
    return true;
  };
  for (int y = 0; y < screen.height; ++y) {
    for (int x = 0; x < screen.width; ++x) {
      if (run_at(x, y) && !run_at(x, y - 1) && sides_at(x, y))
        return Point{x, y};
    }
  }
  return std::nullopt;
}

bool OnOutline(const OutlinePixels& o, int x, int y) {
  const bool inside_box = x >= o.left && x <= o.right && y >= o.top && y <= o.bottom;
  return inside_box && (x == o.left || x == o.right || y == o.top || y == o.bottom);
}

bool Near(std::uint32_t a, std::uint32_t b) {
  for (int shift : {16, 8, 0}) {
    if (std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF)) > 1)
      return false;
  }
  return true;
}

// The form's own form in-process on weston, its timers never ticking by
// themselves.
class NativeForm {
 public:
  NativeForm()
      : desktop_(testsupport::StartWaylandDesktop(testsupport::Wayland::kWeston, kScreenWidth,
                                                  kScreenHeight, {}, {.xwayland = false})) {
    BecomeClientOf(*desktop_);
    app_drawing::StartGraphics();
    try {
      platform::Application->Initialize();
      if (platform::ActiveWindowSystem() != platform::WindowSystem::kWayland)
        throw std::runtime_error("the program did not connect to the compositor");
      platform::Application->CreateForm(Form1);
      Form1->Timer1->SetInterval(kNeverMilliseconds);
      Form1->Timer2->SetInterval(kNeverMilliseconds);
      Form1->Show();
      if (!RunLoopUntil([] { return Form1->PaintCount() > 0; }, kShowBound))
        throw std::runtime_error("the form never painted");
    } catch (...) {
      EndTheProgram();
      throw;
    }
  }
  ~NativeForm() { EndTheProgram(); }
  NativeForm(const NativeForm&) = delete;
  NativeForm& operator=(const NativeForm&) = delete;

  // Until the screen shows the client area painted; false when it never
  // does.
  bool Settle() {
    return RunLoopUntil(
        [&] {
          client_ = FindClientArea(desktop_->Capture(0, 0, kScreenWidth, kScreenHeight));
          return client_.has_value();
        },
        kShowBound);
  }
  Point Client() const { return *client_; }
  testsupport::Image CaptureClientArea() {
    return desktop_->Capture(client_->x, client_->y, kClientWidth, kClientHeight);
  }

 private:
  std::unique_ptr<testsupport::WaylandDesktop> desktop_;
  std::optional<Point> client_;
};

// One run of a scenario on the form; each tick waits for what it must show.
class ScenarioRun {
 public:
  explicit ScenarioRun(NativeForm& form) : form_(form) {
    for (platform::TLabel* label : {Form1->Label1, Form1->Label2})
      label->SetTag(0);
    for (platform::TTimer* timer : {Form1->Timer1, Form1->Timer2}) {
      timer->SetEnabled(false);
      timer->SetTag(0);
    }
  }

  // The window painted afresh and shown, its pulse-free picture taken.
  bool Begin() {
    Form1->Repaint();
    if (!form_.Settle())
      return false;
    clean_ = form_.CaptureClientArea();
    return true;
  }

  bool Perform(const Step& step) {
    switch (step.act) {
      case Do::kEnter1:
        Form1->Label1MouseEnter(nullptr);
        return true;
      case Do::kLeave1:
        Form1->Label1MouseLeave(nullptr);
        return true;
      case Do::kEnter2:
        Form1->Label2MouseEnter(nullptr);
        return true;
      case Do::kLeave2:
        Form1->Label2MouseLeave(nullptr);
        return true;
      case Do::kTick1:
        Form1->Timer1Timer(nullptr);
        return Shows(step);
      case Do::kTick2:
        Form1->Timer2Timer(nullptr);
        return Shows(step);
    }
    return false;
  }

 private:
  // The pulse-free client area with each label's outline of its step over it.
  std::uint32_t Expected(int x, int y, const Step& step) const {
    const std::uint32_t under = clean_.At(x, y);
    for (const auto& [label, shown] : {std::pair{kLabel1, step.label1}, {kLabel2, step.label2}}) {
      if (shown > 0 && OnOutline(ExpectedOutline(form_.Client(), label, shown), x, y))
        return Blended(under, ExpectedAlpha(shown));
    }
    return under;
  }

  int Mismatches(const testsupport::Image& now, const Step& step, std::string* first) const {
    int count = 0;
    for (int y = now.y; y < now.y + now.height; ++y) {
      for (int x = now.x; x < now.x + now.width; ++x) {
        const std::uint32_t want = Expected(x, y, step);
        if (Near(now.At(x, y), want))
          continue;
        if (count++ == 0) {
          char text[96];
          std::snprintf(text, sizeof text, "at client (%d,%d): 0x%06x, want 0x%06x", x - now.x,
                        y - now.y, now.At(x, y), want);
          *first = text;
        }
      }
    }
    return count;
  }

  bool Shows(const Step& step) {
    int count = 0;
    std::string first;
    const bool shown = RunLoopUntil(
        [&] {
          count = Mismatches(form_.CaptureClientArea(), step, &first);
          return count == 0;
        },
        kShowBound);
    if (!shown) {
      ADD_FAILURE() << "the screen never showed Label1 at step " << step.label1
                    << " and Label2 at step " << step.label2 << "; " << count
                    << " pixels differed, the first " << first;
    }
    ExpectTimer(*Form1->Timer1, step.timer1, "Timer1");
    ExpectTimer(*Form1->Timer2, step.timer2, "Timer2");
    return shown;
  }

  static void ExpectTimer(const platform::TTimer& timer, const std::optional<TimerState>& want,
                          const char* name) {
    if (!want)
      return;
    EXPECT_EQ(timer.Tag(), want->counter) << name << "'s counter";
    EXPECT_EQ(timer.Enabled(), want->enabled) << name << " enabled";
  }

  NativeForm& form_;
  testsupport::Image clean_;
};

TEST(NativeDrivenPulse, EveryScenarioShowsEachStepAsDesignedOnWeston) {
  if (const auto missing = testsupport::MissingFor(testsupport::Wayland::kWeston))
    GTEST_SKIP() << *missing << " is not installed";
  NativeForm form;
  for (const Scenario& scenario : kScenarios) {
    SCOPED_TRACE(scenario.name);
    ScenarioRun run(form);
    if (!run.Begin()) {
      ADD_FAILURE() << scenario.name << ": the screen never showed the window";
      continue;
    }
    for (std::size_t i = 0; i < scenario.steps.size(); ++i) {
      SCOPED_TRACE(testing::Message() << "step " << i + 1);
      if (!run.Perform(scenario.steps[i]))
        break;
    }
  }
}

}  // namespace
}  // namespace e2e
