#include "platform/ui/x11/screen_metrics.h"

#include <X11/Xatom.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "platform/core/event_loop.h"
#include "platform/x11/wm_properties.h"

namespace platform {
namespace {

// What desktops assume when they set nothing; a screen's reported size is
// too often not what its desktop meant.
constexpr int kDefaultDpi = 96;
// Values outside this range are taken as a mistake and ignored.
constexpr double kLowestDpi = 24;
constexpr double kHighestDpi = 960;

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
    if (parsed_end != value.c_str() && number >= kLowestDpi && number <= kHighestDpi)
      dpi = static_cast<int>(std::lround(number));
  }
  return dpi;
}

// The root window's RESOURCE_MANAGER as it stands now. Xlib keeps the copy
// it read as the connection opened: while the program is still starting, that
// copy is as current as a read would be, and the first frame waits on one
// reply fewer; a form made later reads the desktop's settings afresh.
std::string ResourceManagerText(Display* display) {
  if (!EventLoop::Instance().Started()) {
    const char* opened_with = XResourceManagerString(display);
    return opened_with != nullptr ? opened_with : "";
  }
  return ReadStringProperty(display, DefaultRootWindow(display), XA_RESOURCE_MANAGER, XA_STRING)
      .value_or("");
}

int ScreenPixelsPerInch(Display* display) {
  return XftDpiFromResources(ResourceManagerText(display)).value_or(kDefaultDpi);
}

}  // namespace platform
