#pragma once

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

}  // namespace platform
