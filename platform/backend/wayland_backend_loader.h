#pragma once

// How the program comes by its Wayland backend: the module it loads when it
// first needs it, or a backend a program has linked in.

#include <string>

#include "platform/backend/wayland_backend.h"

namespace platform {

// For programs that have the backend linked in (the tests): it is used from
// then on instead of the module.
void UseLinkedWaylandBackend(const WaylandBackend& backend);

// The backend, the module loaded on the first call; nullptr, and why in
// `why`, when it cannot be loaded.
const WaylandBackend* LoadWaylandBackend(std::string& why);

// Makes the backend's windows and screen the program's; nullptr makes X11's
// the program's again.
void ActivateWaylandBackend(const WaylandBackend* backend);

}  // namespace platform
