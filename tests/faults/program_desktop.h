#pragma once

// The running program on the desktop of one drawing path, as the fault
// tables ask it: where its form is, the pointer rested on it, the pulse
// watched, its error boxes found, moved and dismissed, its window closed.
// An X client on its X server, or a native client of a Wayland desktop.

#include <gtest/gtest.h>

#include <chrono>
#include <cstddef>
#include <memory>
#include <string>

#include "tests/app/drawing_paths.h"
#include "tests/app/pulse_observer.h"
#include "tests/support/child_process.h"

namespace faults {

// Both labels watched, from pictures taken with the pointer away from them.
struct LabelWatch {
  std::unique_ptr<e2e::PulseObserver> label1, label2;
};

class ProgramDesktop {
 public:
  virtual ~ProgramDesktop() = default;

  virtual testsupport::ChildProcess& Program() = 0;
  // The form's client area's top-left corner on the screen.
  virtual e2e::Point ClientOrigin() = 0;

  // Rests the pointer on the middle of a label, or on an empty part of the
  // form away from both labels.
  virtual void HoverLabel(e2e::Point label) = 0;
  virtual void HoverNothing() = 0;
  virtual LabelWatch WatchLabels() = 0;

  // Returns once the program has handled every event it was sent before
  // (false if it has not within `cap`).
  virtual bool HandledWhatCameBefore(std::chrono::milliseconds cap) = 0;

  // Waits for an error box saying `message` and tells whether it is the
  // program's own, as the desktop shows it.
  virtual testing::AssertionResult FindErrorBox(const std::string& message,
                                                std::chrono::milliseconds cap) = 0;
  // Moves the box found so that it no longer covers what `watched` watches.
  virtual bool MoveErrorBoxAside(const e2e::PulseObserver& watched,
                                 std::chrono::milliseconds cap) = 0;
  virtual std::size_t ErrorBoxCount() = 0;
  // Dismisses the box found, as a user would, and waits until no box is left.
  virtual testing::AssertionResult DismissErrorBoxes(std::chrono::milliseconds cap) = 0;

  // Closes the form's window as the user would.
  virtual void Close() = 0;
};

// Starts the program on the desktop of `path`; throws when it never shows.
std::unique_ptr<ProgramDesktop> StartProgramDesktop(const e2e::DrawingPath& path);

// Closes the window and checks that the program ends as a well-behaved one
// does: within `bound`, with status 0 and nothing on stderr.
testing::AssertionResult ClosesCleanly(ProgramDesktop& desktop,
                                       std::chrono::milliseconds bound = testsupport::kExitBound);

}  // namespace faults
