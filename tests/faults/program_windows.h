#pragma once

// What the running program shows on the test's X server, asked through the
// test's own connection.

#include <gtest/gtest.h>

#include <X11/Xlib.h>

#include <chrono>
#include <set>
#include <vector>

#include "tests/app/pulse_observer.h"

namespace faults {

// Every window of the program's error boxes (those carrying the box's
// message property), whether the window manager has framed it yet or not.
std::set<::Window> ErrorBoxes(Display* display);

// A round trip the program itself must answer: part of its window is
// blackened and exposed, and this returns once the program has painted it
// again, so it has handled every event it was sent before (false if it has
// not within `cap`).
bool RepaintsWhenExposed(Display* display, ::Window client, std::chrono::milliseconds cap);

// Waits for `observer` to see each of `steps` in turn, each within `cap`.
// On failure it says which step never came and what was seen meanwhile.
testing::AssertionResult ShowsInTurn(e2e::PulseObserver& observer,
                                     const std::vector<e2e::Seen>& steps,
                                     std::chrono::milliseconds cap);

}  // namespace faults
