#pragma once

#include <string>

#include "tests/support/image.h"

namespace testsupport::gnome_shell {

// The PNG file at `path` as an image whose top-left pixel lies at (x, y) of
// the screen; throws std::runtime_error when it cannot be read.
Image ReadPng(const std::string& path, int x, int y);

}  // namespace testsupport::gnome_shell
