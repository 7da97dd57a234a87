/*
 * Finds the form in a screen picture by its face colour, trying pixels row by row from the top
 * left until width, top edge and sides all fit. Beside that it keeps a temporary folder per test
 * process and looks up a process by name and mark.
 */
#include "tests/faults/native_form.h"

#include "tests/support/marked_processes.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace faults {
namespace {

// A pixel outside the picture counts as not face, so a form touching its edge is still bounded.
bool IsFace(const testsupport::Image& screen, int x, int y) {
  return screen.Contains(x, y) && screen.At(x, y) == kFormFace;
}

bool RunOfFaceAt(const testsupport::Image& screen, int x, int y) {
  if (IsFace(screen, x - 1, y) || IsFace(screen, x + kFormClientWidth, y))
    return false;
  for (int dx = 0; dx < kFormClientWidth; ++dx) {
    if (!IsFace(screen, x + dx, y))
      return false;
  }
  return true;
}

bool SidesOfFace(const testsupport::Image& screen, int x, int y) {
  // Just the outer columns are read, x and x + 201, so what is drawn between them below the top
  // row does not matter.
  for (int dy = 0; dy < kFormClientHeight; ++dy) {
    if (!IsFace(screen, x, y + dy) || !IsFace(screen, x + kFormClientWidth - 1, y + dy))
      return false;
  }
  return true;
}

}  // namespace

std::optional<testsupport::WindowArea> FindFormIn(const testsupport::Image& screen) {
  for (int y = screen.y; y < screen.y + screen.height; ++y) {
    for (int x = screen.x; x < screen.x + screen.width; ++x) {
      if (RunOfFaceAt(screen, x, y) && !RunOfFaceAt(screen, x, y - 1) && SidesOfFace(screen, x, y))
        return testsupport::WindowArea{x, y, kFormClientWidth, kFormClientHeight};
    }
  }
  return std::nullopt;
}

TemporaryFolder::TemporaryFolder(const std::string& name)
    : path_((std::filesystem::temp_directory_path() /
             ("hoverpulse-" + name + "-" + std::to_string(getpid())))
                .string()) {
  std::filesystem::remove_all(path_);
  std::filesystem::create_directories(path_);
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all);
}

TemporaryFolder::~TemporaryFolder() {
  // Passing an error code keeps a failed removal from throwing out of the destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::optional<pid_t> ProcessMarked(const std::string& name, const std::string& mark) {
  const auto found = testsupport::ProcessesWith(mark, name);
  if (found.empty())
    return std::nullopt;
  return found.front().pid;
}

}  // namespace faults
