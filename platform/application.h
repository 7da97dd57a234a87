#pragma once

#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/forms/form_class.h"
#include "platform/forms/form_loader.h"
#include "platform/ui/form.h"
#include "platform/ui/hover_tracker.h"

namespace platform {

// The text an error box shows for `message`: a full stop is added when the
// message ends in a character that sorts after '.'.
std::string ErrorBoxText(const std::string& message);

// The title a program gets from its executable's path: the file name
// without folder and extension, first letter upper case, the rest lower.
std::string TitleFromExecutablePath(const std::string& path);

// The program: creates and owns the forms and runs the message loop.
class TApplication : public TComponent {
 public:
  using ErrorPresenter =
      std::function<void(const std::string& caption, const std::string& message)>;

  TApplication();
  ~TApplication() override;

  // Opens the window system the program runs on (window_system_setup.h).
  void Initialize();

  // Creates a T owned by the application, loads it from its resource and
  // raises its OnCreate; the first form created becomes the main form. A
  // form that fails to load is destroyed and the error thrown on.
  template <class T>
  void CreateForm(T*& reference);

  // Shows the main form and runs the message loop until it is closed, then
  // destroys the forms; also when showing or the loop throws, before the
  // error goes on to the caller.
  void Run();
  // Dispatches everything waiting, with no idle step: no enter or leave
  // notice is raised inside it.
  void ProcessMessages();
  // Ends the message loop once the handler running now returns.
  void Terminate();
  bool Terminated() const;

  // The message loop's idle step: raises the pointer's enter and leave
  // notices on the controls.
  void Idle();

  TForm* MainForm() const { return main_form_; }
  std::string Title() const;
  void SetTitle(std::string title) { title_ = std::move(title); }

  // The standard handler for errors escaping event handlers: silent aborts
  // are dropped, other errors shown in an error box captioned with Title().
  void HandleException(std::exception_ptr error);
  void ShowException(const std::string& message);
  // Replaces the error box, for tests.
  void SetErrorPresenter(ErrorPresenter presenter) { presenter_ = std::move(presenter); }
  // Runs `action`, passing any error to HandleException.
  void Guarded(const std::function<void()>& action);

  // Hides every form, raises its OnDestroy and destroys it, last created first.
  void DestroyForms();

 private:
  void AdoptForm(std::unique_ptr<TForm> form);

  TForm* main_form_ = nullptr;
  std::vector<TForm*> forms_;
  std::string title_;
  ErrorPresenter presenter_;
  HoverTracker hover_;
};

extern TApplication* Application;

template <class T>
void TApplication::CreateForm(T*& reference) {
  static_assert(std::is_base_of_v<TForm, T>, "CreateForm creates forms");
  auto form = std::make_unique<T>(this);
  reference = form.get();
  try {
    LoadFormFromResource(*form, FormClass<T>::Info());
  } catch (...) {
    reference = nullptr;
    throw;
  }
  AdoptForm(std::move(form));
}

}  // namespace platform
