#pragma once

// The program's form as a native Wayland window, found in a picture of the
// compositor's screen (weston tells no client where a window lies), and
// what a test needs around a compositor of its own.

#include <sys/types.h>

#include <optional>
#include <string>

#include "tests/support/image.h"
#include "tests/support/wayland_desktop.h"

namespace faults {

inline constexpr int kFormClientWidth = 202;
inline constexpr int kFormClientHeight = 72;
inline constexpr std::uint32_t kFormFace = 0xF0F0F0;

// Where the form's client area lies in `screen`: the topmost row that holds
// exactly the client's width of the form's face colour, bounded by other
// colours, under a row that does not, with the client's height of that
// colour down both its sides.
std::optional<testsupport::WindowArea> FindFormIn(const testsupport::Image& screen);

// A private folder, empty, removed with everything in it when it goes.
class TemporaryFolder {
 public:
  explicit TemporaryFolder(const std::string& name);
  ~TemporaryFolder();
  TemporaryFolder(const TemporaryFolder&) = delete;
  TemporaryFolder& operator=(const TemporaryFolder&) = delete;
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// The process named `name` whose environment carries `mark` ("NAME=value").
std::optional<pid_t> ProcessMarked(const std::string& name, const std::string& mark);

}  // namespace faults
