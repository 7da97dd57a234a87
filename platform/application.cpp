/*
 * Carries the application from start to exit: forms are adopted, the first one is shown as the
 * main form, and the event loop runs until Terminate asks it to quit. Exceptions from the loop and
 * from form hooks run through Guarded meet in HandleException, which drops EAbort and shows the
 * rest to the user. Initialize clears an earlier quit request, so it belongs before Run.
 */
#include "platform/application.h"

#include "platform/window_system_setup.h"

#include <unistd.h>

#include <cctype>
#include <climits>

#include "platform/core/event_loop.h"
#include "platform/core/exceptions.h"
#include "platform/ui/error_box.h"

namespace platform {
namespace {

TApplication g_application;

std::string ExecutablePath() {
  char path[PATH_MAX] = {};
  // readlink adds no terminator, so the returned length sets the end of the string.
  const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
  return length > 0 ? std::string(path, static_cast<std::size_t>(length)) : std::string();
}

// An exception_ptr can be inspected only by rethrowing it. It must not be null, which
// HandleException checks first.
std::string MessageOf(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& e) {
    return e.what();
  } catch (...) {
    return "Unknown error";
  }
}

bool IsAbort(std::exception_ptr error) {
  try {
    std::rethrow_exception(error);
  } catch (const EAbort&) {
    return true;
  } catch (...) {
    return false;
  }
}

}  // namespace

TApplication* Application = &g_application;

std::string ErrorBoxText(const std::string& message) {
  // Letters, digits and UTF-8 bytes sort above '.', so "Failed" becomes "Failed." while "Done!"
  // stays. The unsigned cast keeps bytes above 127 from comparing as negative.
  if (!message.empty() && static_cast<unsigned char>(message.back()) > '.')
    return message + ".";
  return message;
}

std::string TitleFromExecutablePath(const std::string& path) {
  // Without a slash, npos + 1 wraps to 0 and the whole path is the name. "/opt/myApp.bin" gives
  // "Myapp".
  std::string name = path.substr(path.find_last_of('/') + 1);
  const auto dot = name.find_last_of('.');
  // A leading dot is kept as part of the name, so ".tool" is not cut to nothing.
  if (dot != std::string::npos && dot > 0)
    name.resize(dot);
  for (std::size_t i = 0; i < name.size(); ++i) {
    const auto c = static_cast<unsigned char>(name[i]);
    name[i] = static_cast<char>(i == 0 ? std::toupper(c) : std::tolower(c));
  }
  return name;
}

// The event loop is reached first here, so that it outlives the application
// and the forms can still unregister from it at exit.
TApplication::TApplication() : TComponent(nullptr) {
  EventLoop::Instance().SetExceptionHandler(
      [this](std::exception_ptr error) { HandleException(error); });
}

TApplication::~TApplication() {
  DestroyForms();
}

void TApplication::Initialize() {
  OpenWindowSystem();
  EventLoop::Instance().ClearQuit();
}

void TApplication::AdoptForm(std::unique_ptr<TForm> form) {
  TForm* raw = form.get();
  InsertComponent(std::move(form));
  forms_.push_back(raw);
  if (main_form_ == nullptr) {
    main_form_ = raw;
    raw->SetCloseHandler([this] { Terminate(); });
  }
  // The form is already registered, so it stays adopted even if DoCreate throws and the error is
  // reported.
  Guarded([raw] { raw->DoCreate(); });
}

void TApplication::Run() {
  try {
    if (main_form_ != nullptr) {
      main_form_->Show();
      EventLoop::Instance().Run([this] { Idle(); });
    }
  } catch (...) {
    DestroyForms();
    throw;
  }
  DestroyForms();
}

void TApplication::ProcessMessages() {
  EventLoop::Instance().ProcessPending();
}

void TApplication::Terminate() {
  EventLoop::Instance().RequestQuit();
}

bool TApplication::Terminated() const {
  return EventLoop::Instance().QuitRequested();
}

void TApplication::Idle() {
  TControl* under_pointer = nullptr;
  const TControl* capture = nullptr;
  // Earlier adopted forms take precedence: the first capture and the first control under the
  // pointer are kept.
  for (TForm* form : forms_) {
    if (!form->Showing())
      continue;
    if (capture == nullptr)
      capture = form->CaptureControl();
    if (under_pointer == nullptr)
      under_pointer = form->ControlAtPointer();
  }
  const HoverChange change = hover_.Update(under_pointer, capture);
  if (change.left != nullptr)
    Guarded([&] { change.left->MouseLeave(); });
  // A leave handler may have destroyed the control just entered.
  if (change.entered != nullptr && hover_.Current() == change.entered) {
    Guarded([&] { change.entered->MouseEnter(); });
  }
}

std::string TApplication::Title() const {
  return title_.empty() ? TitleFromExecutablePath(ExecutablePath()) : title_;
}

void TApplication::HandleException(std::exception_ptr error) {
  if (error == nullptr || IsAbort(error))
    return;
  ShowException(MessageOf(error));
}

void TApplication::ShowException(const std::string& message) {
  const std::string text = ErrorBoxText(message);
  if (presenter_) {
    presenter_(Title(), text);
  } else if (main_form_ != nullptr && main_form_->Showing()) {
    ShowErrorBox(Title(), text, main_form_->WindowId());
  } else {
    ShowErrorBox(Title(), text);
  }
}

void TApplication::Guarded(const std::function<void()>& action) {
  InvokeReporting(action, [this](std::exception_ptr error) { HandleException(error); });
}

void TApplication::DestroyForms() {
  // Last adopted goes first, and each hook is guarded so that one failure does not stop the
  // others.
  for (auto it = forms_.rbegin(); it != forms_.rend(); ++it) {
    TForm* form = *it;
    Guarded([form] { form->DoDestroy(); });
  }
  // The raw pointers are dropped before the components go. The destructor's later call then finds
  // an empty list and runs no hook twice.
  forms_.clear();
  main_form_ = nullptr;
  DestroyComponents();
}

}  // namespace platform
