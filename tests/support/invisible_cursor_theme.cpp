#include "tests/support/invisible_cursor_theme.h"

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace testsupport {
namespace {

namespace fs = std::filesystem;

constexpr const char* kThemeName = "hoverpulse-invisible";
constexpr std::uint32_t kImageType = 0xFFFD0002;
constexpr std::uint32_t kFileHeaderSize = 16;
constexpr std::uint32_t kTocEntrySize = 12;
constexpr std::uint32_t kImageHeaderSize = 36;
// The pointer's surface takes the outputs' whole scale (1, 2 or 3, and 2
// for 1.5): its buffer must be a multiple of it on each side.
constexpr int kSide = 6;

void Put(std::string& out, std::uint32_t value) {
  for (int shift = 0; shift < 32; shift += 8)
    out.push_back(static_cast<char>((value >> shift) & 0xFF));
}

}  // namespace

// The format: the magic "Xcur", the header's size, the version and the
// number of table entries; each entry's type, nominal size and offset; then
// each image's header (size, type, nominal size, version, width, height,
// hotspot, delay) and its ARGB pixels, all little-endian.
std::string TransparentXcursor(int side) {
  const auto size = static_cast<std::uint32_t>(side);
  std::string out = "Xcur";
  Put(out, kFileHeaderSize);
  Put(out, 0x10000);
  Put(out, 1);
  Put(out, kImageType);
  Put(out, size);
  Put(out, kFileHeaderSize + kTocEntrySize);
  for (std::uint32_t field : {kImageHeaderSize, kImageType, size, 1u, size, size, 0u, 0u, 0u})
    Put(out, field);
  for (std::uint32_t pixel = 0; pixel < size * size; ++pixel)
    Put(out, 0);
  return out;
}

InvisibleCursorTheme::InvisibleCursorTheme() {
  char folder[] = "/tmp/hoverpulse-cursors-XXXXXX";
  if (mkdtemp(folder) == nullptr)
    throw std::runtime_error("cannot make a folder for the cursor theme");
  folder_ = folder;
  const fs::path cursors = folder_ / kThemeName / "cursors";
  fs::create_directories(cursors);
  for (const char* name : {"default", "left_ptr"}) {
    std::ofstream file(cursors / name, std::ios::binary);
    file << TransparentXcursor(kSide);
    if (!file)
      throw std::runtime_error("cannot write the cursor theme's " + std::string(name));
  }
}

InvisibleCursorTheme::~InvisibleCursorTheme() {
  std::error_code ignored;
  fs::remove_all(folder_, ignored);
}

std::vector<std::pair<std::string, std::string>> InvisibleCursorTheme::Environment() const {
  return {{"XCURSOR_PATH", folder_.string()}, {"XCURSOR_THEME", kThemeName}};
}

}  // namespace testsupport
