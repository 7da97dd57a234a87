#pragma once

// KWin's pointer, moved as a Wayland client of its compositor through its
// fake-input interface: without Xwayland there is no XTest to move it with.

#include <memory>
#include <string>

namespace testsupport {

class KWinFakePointer {
 public:
  // `socket`: the compositor's socket, as an absolute path; throws
  // std::runtime_error when it cannot be reached or fakes no input.
  explicit KWinFakePointer(const std::string& socket);
  ~KWinFakePointer();
  KWinFakePointer(const KWinFakePointer&) = delete;
  KWinFakePointer& operator=(const KWinFakePointer&) = delete;

  // Returns once the compositor has taken the move in.
  void MoveTo(int x, int y);

  struct Connection;

 private:
  std::unique_ptr<Connection> connection_;
};

}  // namespace testsupport
