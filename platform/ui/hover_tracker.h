#pragma once

#include <memory>

namespace platform {

class TControl;

struct HoverChange {
  TControl* left = nullptr;     // raise OnMouseLeave on it, if any
  TControl* entered = nullptr;  // then OnMouseEnter, if any
};

// Which control the pointer rested on at the last idle check, and the enter
// and leave notices that follow from a change.
class HoverTracker {
 public:
  // Records `under_pointer` (null for none). When it differs from the last
  // one, the last one is left and the new one entered; while another control
  // holds the mouse capture (`capture`, null for none) the new one is
  // recorded without an enter, and none follows later for that stay.
  HoverChange Update(TControl* under_pointer, const TControl* capture);
  // Null once the control has been destroyed: it gets no leave.
  TControl* Current() const { return alive_.expired() ? nullptr : current_; }

 private:
  TControl* current_ = nullptr;
  std::weak_ptr<const void> alive_;
};

}  // namespace platform
