#pragma once

#include <exception>
#include <stdexcept>
#include <string>

namespace platform {

// Errors the platform raises while an event is handled; the application's
// handler shows their message.
class Exception : public std::runtime_error {
 public:
  explicit Exception(const std::string& message) : std::runtime_error(message) {}
};

class EOutOfResources : public Exception {
 public:
  using Exception::Exception;
};

// A silent abort: handled like any error, but never shown.
class EAbort : public Exception {
 public:
  EAbort() : Exception("Operation aborted") {}
};

// Runs `action`; an error escaping it goes to `report`, called outside the
// catch block so that it may run a modal loop (an error box) of its own.
template <class Action, class Report>
void InvokeReporting(Action&& action, Report&& report) {
  std::exception_ptr error;
  try {
    action();
  } catch (...) {
    error = std::current_exception();
  }
  if (error)
    report(error);
}

}  // namespace platform
