// gtest goes before the X headers, whose macros clash with its names.
#include "tests/platform/ui/ui_fixture.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "platform/application.h"
#include "platform/core/exceptions.h"

namespace uitest {
namespace {

// Errors escaping the form's own handlers go to the standard handler, shown
// here by a recorder in place of the error box; the program goes on.
class ApplicationTest : public UiTest {
 protected:
  ApplicationTest() : UiTest({.window_manager = false}) {
    platform::Application->SetErrorPresenter(
        [this](const std::string&, const std::string& text) { shown.push_back(text); });
  }
  ~ApplicationTest() override { platform::Application->SetErrorPresenter(nullptr); }

  std::vector<std::string> shown;
};

TEST_F(ApplicationTest, AFailingOnCreateIsReportedAndTheFormStillComes) {
  TTestForm::on_create = [](TTestForm&) { throw platform::Exception("Cannot create the pen"); };
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  ASSERT_NE(form, nullptr);
  EXPECT_EQ(platform::Application->MainForm(), form);
  EXPECT_EQ(shown, std::vector<std::string>{"Cannot create the pen."});
  EXPECT_NE(form->Label1, nullptr);
}

TEST_F(ApplicationTest, TheFirstFormIsTheMainForm) {
  TTestForm* first = nullptr;
  TTestForm* second = nullptr;
  platform::Application->CreateForm(first);
  platform::Application->CreateForm(second);
  EXPECT_EQ(platform::Application->MainForm(), first);
  EXPECT_NE(first, second);
}

// Shutdown: the window is hidden before OnDestroy runs, and the components
// are still there for it; an error in it does not stop the teardown.
TEST_F(ApplicationTest, DestroyingHidesThenRaisesOnDestroyThenTearsDown) {
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  form->Show();
  ASSERT_TRUE(form->Showing());
  bool hidden_at_destroy = false;
  bool label_alive_at_destroy = false;
  TTestForm::on_destroy = [&](TTestForm& destroyed) {
    hidden_at_destroy = !destroyed.Showing();
    label_alive_at_destroy = destroyed.FindComponent("Label1") == destroyed.Label1;
    throw platform::Exception("Pen already gone");
  };
  platform::Application->DestroyForms();
  EXPECT_TRUE(hidden_at_destroy);
  EXPECT_TRUE(label_alive_at_destroy);
  EXPECT_EQ(shown, std::vector<std::string>{"Pen already gone."});
  EXPECT_EQ(platform::Application->ComponentCount(), 0u);
  EXPECT_EQ(platform::Application->MainForm(), nullptr);
}

TEST_F(ApplicationTest, AnErrorInATimerHandlerIsShownAndTheLoopGoesOn) {
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  int ticks = 0;
  form->on_tick = [&] {
    if (++ticks == 1)
      throw platform::EOutOfResources("Not enough timers available");
    if (ticks == 2)
      throw platform::EAbort();
  };
  form->Timer1->SetEnabled(true);
  ASSERT_TRUE(RunLoopUntil([&] { return ticks >= 4; }));
  EXPECT_EQ(shown, std::vector<std::string>{"Not enough timers available."});
}

}  // namespace
}  // namespace uitest

// What the application works out without a display: error texts, titles and
// the standard handler's captions.
namespace {

struct ErrorTextCase {
  std::string message;
  std::string shown;
};

TEST(ErrorBoxText, AddsAFullStopOnlyAfterCharactersSortingAfterIt) {
  const std::vector<ErrorTextCase> cases = {
      {"Not enough timers available", "Not enough timers available."},
      {"Done.", "Done."},
      {"Why?", "Why?."},                              // '?' sorts after '.'
      {"path/", "path/."},                            // '/' is the next character after '.'
      {"Stop!", "Stop!"},                             // '!' sorts before '.'
      {"a-", "a-"},                                   // '-' is the character before '.'
      {"code 42", "code 42."},                        // digits sort after '.'
      {"", ""},                                       // nothing to end
      {"gr\xC3\xBC\xC3\x9F", "gr\xC3\xBC\xC3\x9F."},  // a UTF-8 byte sorts after '.'
  };
  for (const auto& [message, shown] : cases) {
    EXPECT_EQ(platform::ErrorBoxText(message), shown) << '"' << message << '"';
  }
}

struct TitleCase {
  std::string path;
  std::string title;
};

TEST(ApplicationTitle, IsTheExecutableNameCapitalised) {
  const std::vector<TitleCase> cases = {
      {"/usr/local/bin/hoverpulse", "Hoverpulse"},
      {"/opt/Hover/HOVERPULSE.EXE", "Hoverpulse"},
      {"relative/dir/my.tool.bin", "My.tool"},
      {"/home/me/.hidden", ".hidden"},
      {"plain", "Plain"},
  };
  for (const auto& [path, title] : cases) {
    EXPECT_EQ(platform::TitleFromExecutablePath(path), title) << path;
  }
}

// The standard handler, with the error box replaced by a recorder.
class ExceptionHandlerTest : public ::testing::Test {
 protected:
  ExceptionHandlerTest() {
    platform::Application->SetErrorPresenter(
        [this](const std::string& caption, const std::string& text) {
          shown.push_back(caption + "|" + text);
        });
  }
  ~ExceptionHandlerTest() override { platform::Application->SetErrorPresenter(nullptr); }

  template <class Throw>
  void Raise(Throw&& raise) {
    platform::Application->Guarded([&] { raise(); });
  }

  std::vector<std::string> shown;
};

TEST_F(ExceptionHandlerTest, ShowsErrorsCaptionedWithTheTitleAndDropsAborts) {
  Raise([] { throw platform::EAbort(); });
  Raise([] { throw platform::EOutOfResources("Not enough timers available"); });
  Raise([] { throw std::runtime_error("Disk full!"); });
  Raise([] { throw 42; });
  EXPECT_EQ(shown, (std::vector<std::string>{
                       "Platform_ui_tests|Not enough timers available.",
                       "Platform_ui_tests|Disk full!",
                       "Platform_ui_tests|Unknown error.",
                   }));
}

TEST_F(ExceptionHandlerTest, ATitleTheProgramSetsReplacesTheDerivedOne) {
  platform::Application->SetTitle("Pulse");
  Raise([] { throw platform::Exception("Cannot draw"); });
  platform::Application->SetTitle("");
  EXPECT_EQ(shown, std::vector<std::string>{"Pulse|Cannot draw."});
}

}  // namespace
