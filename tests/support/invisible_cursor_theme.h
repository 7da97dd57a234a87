#pragma once

// A cursor theme of the test's own, in a folder it writes and removes,
// whose arrow shows nothing: a client that takes it leaves the pointer out
// of every picture of the screen.

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {

class InvisibleCursorTheme {
 public:
  InvisibleCursorTheme();
  ~InvisibleCursorTheme();
  InvisibleCursorTheme(const InvisibleCursorTheme&) = delete;
  InvisibleCursorTheme& operator=(const InvisibleCursorTheme&) = delete;

  // XCURSOR_PATH and XCURSOR_THEME naming it, for a client's environment.
  std::vector<std::pair<std::string, std::string>> Environment() const;

 private:
  std::filesystem::path folder_;
};

// An Xcursor file holding one fully transparent square image of `side`
// pixels, its hotspot at its top-left corner.
std::string TransparentXcursor(int side);

}  // namespace testsupport
