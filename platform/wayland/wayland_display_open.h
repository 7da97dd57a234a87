#pragma once

// Connecting to the Wayland compositor, for what chooses the window system:
// no Wayland type here.

#include <optional>
#include <string>

namespace platform {

enum class WaylandFailure { kUnreachable, kLacking };

// Connects once; nullopt on success, else why it cannot, and `failure` says
// whether there was no compositor or one that lacks a global the program
// needs.
std::optional<std::string> ConnectWayland(WaylandFailure& failure);
void DisconnectWayland();

}  // namespace platform
