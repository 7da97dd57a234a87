/*
 * Keeps two process-wide maps, one of form texts and one of palette icons, both filled by
 * registration and searched by upper-cased name. Icons are stored as given; their rows are checked
 * only when IconPixels turns them into colours.
 */
#include "platform/core/embedded_resources.h"

#include <cctype>
#include <map>
#include <stdexcept>

namespace platform {
namespace {

std::string Key(const std::string& name) {
  std::string key = name;
  // toupper() is undefined for negative values other than EOF, hence the cast to unsigned char
  // first.
  for (char& c : key)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return key;
}

// Function-local, so registrations from any static initialiser find them built.
std::map<std::string, std::string_view>& FormResources() {
  static std::map<std::string, std::string_view> resources;
  return resources;
}

std::map<std::string, PaletteIcon>& IconResources() {
  static std::map<std::string, PaletteIcon> resources;
  return resources;
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  throw std::invalid_argument(std::string("icon pixel '") + c + "' is not a hexadecimal digit");
}

}  // namespace

void RegisterFormResource(const std::string& name, std::string_view text) {
  // Only the view is stored, so its characters must outlive every lookup. Registering a name again
  // replaces the earlier text.
  FormResources()[Key(name)] = text;
}

std::optional<std::string_view> FindFormResource(const std::string& name) {
  const auto it = FormResources().find(Key(name));
  if (it == FormResources().end())
    return std::nullopt;
  return it->second;
}

void RegisterIconResource(const std::string& name, PaletteIcon icon) {
  IconResources()[Key(name)] = std::move(icon);
}

const PaletteIcon* FindIconResource(const std::string& name) {
  const auto it = IconResources().find(Key(name));
  // std::map keeps its nodes in place, so the pointer stays valid while other icons are
  // registered.
  return it == IconResources().end() ? nullptr : &it->second;
}

std::vector<std::uint32_t> IconPixels(const PaletteIcon& icon) {
  if (icon.width <= 0 || icon.height <= 0 || icon.rows.size() != std::size_t(icon.height)) {
    throw std::invalid_argument("icon has " + std::to_string(icon.rows.size()) + " rows, not " +
                                std::to_string(icon.height));
  }
  std::vector<std::uint32_t> pixels;
  pixels.reserve(std::size_t(icon.width) * std::size_t(icon.height));
  for (const std::string& row : icon.rows) {
    if (row.size() != std::size_t(icon.width)) {
      throw std::invalid_argument("icon row \"" + row + "\" is not " + std::to_string(icon.width) +
                                  " pixels wide");
    }
    // 'b' gives 'b' - 'a' + 10 = 11, the twelfth colour. No digit exceeds 15, so the index stays
    // inside the 16-entry palette.
    for (char c : row)
      pixels.push_back(icon.palette[std::size_t(HexDigit(c))]);
  }
  return pixels;
}

}  // namespace platform
