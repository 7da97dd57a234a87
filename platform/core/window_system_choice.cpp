/*
 * Turns the variable's text into an ordered list of window systems without repeats, then tries
 * that list through the caller's `open` until one succeeds. OrderFromRequest() does the parsing
 * and ChooseWindowSystem() the trying, putting the order's warning first among its messages.
 * Neither prints anything: text for the user comes back in the results.
 */
#include "platform/core/window_system_choice.h"

#include <algorithm>
#include <string_view>

namespace platform {
namespace {

std::optional<WindowSystem> Named(std::string_view name) {
  if (name == "x11")
    return WindowSystem::kX11;
  if (name == "wayland")
    return WindowSystem::kWayland;
  return std::nullopt;
}

bool Has(const std::vector<WindowSystem>& systems, WindowSystem system) {
  return std::find(systems.begin(), systems.end(), system) != systems.end();
}

// The comma-separated names of `list`; a comma at its end starts no name.
// (No string stream: on X11 that alone would bring the C++ runtime's locale
// machinery into the program.)
std::vector<std::string_view> Names(std::string_view list) {
  std::vector<std::string_view> names;
  while (!list.empty()) {
    const std::size_t comma = list.find(',');
    names.push_back(list.substr(0, comma));
    // With no comma left the rest becomes empty, which ends the loop. "x11,,wayland" gives three
    // names, the middle one empty.
    list = comma == std::string_view::npos ? std::string_view() : list.substr(comma + 1);
  }
  return names;
}

}  // namespace

WindowSystemOrder OrderFromRequest(const char* request) {
  const WindowSystemOrder fallback{{WindowSystem::kX11, WindowSystem::kWayland}, std::nullopt};
  if (request == nullptr || *request == '\0')
    return fallback;
  WindowSystemOrder order;
  for (const std::string_view name : Names(request)) {
    if (name == "*") {
      // The star adds what is not listed yet, so "wayland,*" gives Wayland, then X11.
      for (const WindowSystem system : fallback.systems) {
        if (!Has(order.systems, system))
          order.systems.push_back(system);
      }
      continue;
    }
    const std::optional<WindowSystem> system = Named(name);
    // One unknown name, an empty one included, discards the names gathered before it.
    if (!system) {
      return {fallback.systems, std::string(kWindowSystemVariable) + " names no window system: \"" +
                                    request + "\" (x11, wayland or a list of them); trying both"};
    }
    if (!Has(order.systems, *system))
      order.systems.push_back(*system);
  }
  if (order.systems.empty())
    return fallback;
  return order;
}

WindowSystemChoice ChooseWindowSystem(const WindowSystemOrder& order,
                                      const std::function<OpenOutcome(WindowSystem)>& open) {
  WindowSystemChoice choice;
  if (order.warning)
    choice.messages.push_back(*order.warning);
  // A copy, because X11 may be appended below; the loop goes by index since push_back can
  // invalidate iterators.
  std::vector<WindowSystem> systems = order.systems;
  std::optional<std::string> unreachable;
  bool lacking_said = false;
  for (std::size_t index = 0; index < systems.size(); ++index) {
    const WindowSystem system = systems[index];
    const OpenOutcome outcome = open(system);
    if (outcome.kind == OpenOutcome::Kind::kOpened) {
      choice.system = system;
      return choice;
    }
    if (outcome.kind == OpenOutcome::Kind::kLacking) {
      choice.messages.push_back(outcome.reason);
      lacking_said = true;
      // Systems already tried are still in the list, so X11 is not opened twice.
      if (!Has(systems, WindowSystem::kX11))
        systems.push_back(WindowSystem::kX11);
    } else if (!unreachable) {
      unreachable = outcome.reason;
    }
  }
  if (!lacking_said && unreachable)
    choice.messages.push_back(*unreachable);
  return choice;
}

}  // namespace platform
