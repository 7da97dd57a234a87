/*
 * Remembers the control under the pointer and reports a change as the control left and the one
 * entered. The latest tracker constructed is the one ControlDestroyed acts on.
 */
#include "platform/hover_tracker.h"

namespace platform {
namespace {

HoverTracker* g_live_tracker = nullptr;

}  // namespace

HoverTracker::HoverTracker() {
  g_live_tracker = this;
}

HoverTracker::~HoverTracker() {
  // A newer tracker may hold the slot by now and must keep it.
  if (g_live_tracker == this)
    g_live_tracker = nullptr;
}

HoverChange HoverTracker::Update(TControl* under_pointer, bool captured) {
  if (under_pointer == current_)
    return {};
  HoverChange change{current_, captured ? nullptr : under_pointer};
  current_ = under_pointer;
  return change;
}

void HoverTracker::ControlDestroyed(TControl* control) {
  if (g_live_tracker != nullptr && g_live_tracker->current_ == control) {
    // Without this, the next Update could report the destroyed control as the one left.
    g_live_tracker->current_ = nullptr;
  }
}

}  // namespace platform
