/*
 * Works out which control the pointer left and which it entered, naming none as entered while a
 * different control holds the capture.
 */
#include "platform/ui/hover_tracker.h"

#include "platform/ui/control.h"

namespace platform {

HoverChange HoverTracker::Update(TControl* under_pointer, const TControl* capture) {
  TControl* const current = Current();
  if (under_pointer == current)
    return {};
  const bool held_back = capture != nullptr && capture != under_pointer;
  HoverChange change{current, held_back ? nullptr : under_pointer};
  current_ = under_pointer;
  alive_ = under_pointer != nullptr ? under_pointer->Alive() : std::weak_ptr<const void>{};
  return change;
}

}  // namespace platform
