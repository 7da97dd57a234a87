#pragma once

// Which window system the program runs on: X11 where a display can be
// opened, since there the window opens where it was designed to; else a
// Wayland compositor. HOVERPULSE_BACKEND, as toolkits' own variables do,
// names the ones to try, in order ("wayland", "x11", "wayland,x11").

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/core/window_system.h"

namespace platform {

inline constexpr char kWindowSystemVariable[] = "HOVERPULSE_BACKEND";

struct WindowSystemOrder {
  std::vector<WindowSystem> systems;
  // Said on stderr when the variable names something unknown; the default
  // order is taken then.
  std::optional<std::string> warning;
};

// The order for the variable's value (nullptr when unset).
WindowSystemOrder OrderFromRequest(const char* request);

// How opening a window system went.
struct OpenOutcome {
  enum class Kind { kOpened, kUnreachable, kLacking };
  Kind kind;
  // Why not, for the message: "cannot open display \":5\"", "the Wayland
  // compositor offers no wl_subcompositor".
  std::string reason;
};

struct WindowSystemChoice {
  // nullopt when none could be opened: the program ends then.
  std::optional<WindowSystem> system;
  // Lines for stderr, in order, each without the program's name.
  std::vector<std::string> messages;
};

// Tries the systems in order. A compositor that lacks a global the program
// needs is said, and X11 tried next even where it was not asked for. When
// none opens, the first unreachable one's reason is the last message,
// unless a lacking compositor was said already.
WindowSystemChoice ChooseWindowSystem(const WindowSystemOrder& order,
                                      const std::function<OpenOutcome(WindowSystem)>& open);

}  // namespace platform
