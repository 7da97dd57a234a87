#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/application.h"
#include "platform/core/timer.h"
#include "platform/forms/form_class.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "tests/support/x_session.h"

namespace uitest {

using namespace std::chrono_literals;

// A form laid out like the program's: two labels side by side and a timer.
// Its handlers write down what happened, in order.
class TTestForm : public platform::TForm {
 public:
  using TForm::TForm;

  platform::TLabel* Label1 = nullptr;
  platform::TLabel* Label2 = nullptr;
  platform::TTimer* Timer1 = nullptr;

  void Label1MouseEnter(platform::TObject*) { events.push_back("enter Label1"); }
  void Label1MouseLeave(platform::TObject*) { events.push_back("leave Label1"); }
  void Label2MouseEnter(platform::TObject*) { events.push_back("enter Label2"); }
  void Label2MouseLeave(platform::TObject*) { events.push_back("leave Label2"); }
  void Timer1Timer(platform::TObject*);
  void FormCreate(platform::TObject*);
  void FormDestroy(platform::TObject*);

  std::vector<std::string> events;
  // Run by Timer1's tick, when set.
  std::function<void()> on_tick;
  // Run by every test form's OnCreate and OnDestroy, when set.
  static inline std::function<void(TTestForm&)> on_create;
  static inline std::function<void(TTestForm&)> on_destroy;
};

// The test form's description (test_form.dfm, compiled in as the resource
// TTESTFORM), as it was when the program started.
std::string_view TestFormText();

// The test form's class as the loader sees it, reading resource `resource`.
platform::FormClassInfo<TTestForm> TestFormClass(const std::string& resource);

// Runs the message loop as the application does (dispatch while messages
// wait, the idle step when none does) until `done` holds or `timeout` passes.
bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout = 5s);
// Runs the message loop for `duration`.
void RunLoopFor(std::chrono::milliseconds duration);

// An X server with a window manager for the test, and the program's
// connection to it; forms created in the test are destroyed at its end.
class UiTest : public ::testing::Test {
 protected:
  explicit UiTest(const testsupport::XSessionOptions& options = {});
  ~UiTest() override;

  // Creates the test form through the application and shows it; returns
  // once its first paint has reached the screen and the window manager has
  // framed it.
  TTestForm* ShowTestForm();
  // Pixel of the screen as 0xRRGGBB, read through the test's own connection.
  std::uint32_t ScreenPixel(int x, int y);
  // Where the window's client area is, as the test's connection sees it.
  testsupport::ScreenRect ClientOnScreen(const TTestForm& form);
  // The window manager's frame around the form: the child of the root holding it.
  testsupport::ScreenRect FrameOf(const TTestForm& form);
  // Runs the loop until the frame stands at (left, top) and the form says so.
  bool WaitForFrameAt(const TTestForm& form, int left, int top);
  // Moves the pointer to a point of the form's client area.
  void PointAt(const TTestForm& form, int client_x, int client_y);

  testsupport::XSession session_;
};

}  // namespace uitest

template <>
struct platform::FormClass<uitest::TTestForm> {
  static const platform::FormClassInfo<uitest::TTestForm>& Info();
};
