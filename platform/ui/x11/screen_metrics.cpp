#include "platform/ui/x11/screen_metrics.h"

#include <cmath>
#include <cstdlib>
#include <string>

namespace platform {
namespace {

std::string_view Trim(std::string_view text) {
  const auto first = text.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

}  // namespace

std::optional<int> XftDpiFromResources(std::string_view resources) {
  std::optional<int> dpi;
  while (!resources.empty()) {
    const auto end = resources.find('\n');
    const std::string_view line = resources.substr(0, end);
    resources = end == std::string_view::npos ? std::string_view{} : resources.substr(end + 1);
    const auto colon = line.find(':');
    if (colon == std::string_view::npos || Trim(line.substr(0, colon)) != "Xft.dpi")
      continue;
    const std::string value(Trim(line.substr(colon + 1)));
    char* parsed_end = nullptr;
    const double number = std::strtod(value.c_str(), &parsed_end);
    if (parsed_end != value.c_str() && number > 0)
      dpi = static_cast<int>(std::lround(number));
  }
  return dpi;
}

int ScreenPixelsPerInch(Display* display) {
  if (const char* resources = XResourceManagerString(display)) {
    if (const auto dpi = XftDpiFromResources(resources))
      return *dpi;
  }
  const int screen = DefaultScreen(display);
  const int millimetres = DisplayWidthMM(display, screen);
  if (millimetres <= 0)
    return 96;
  return static_cast<int>(std::lround(DisplayWidth(display, screen) * 25.4 / millimetres));
}

}  // namespace platform
