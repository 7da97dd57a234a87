#pragma once

#include <chrono>
#include <cstdint>
#include <functional>

#include "platform/core/geometry.h"
#include "platform/core/loop_deadline.h"

namespace platform {

class TCanvas;

enum class TScrollBarKind { sbHorizontal, sbVertical };

enum class ScrollBarPart { Nowhere, LineBack, PageBack, Thumb, PageForward, LineForward };

// One of a form's two scroll bars. The form sets the range (the extent of its
// controls) and the page (the visible extent); Position runs from 0 to
// Range - Page. The bar is laid out and drawn inside the rectangle the form
// gives it: an arrow button at each end, the track between, the thumb on it.
class TControlScrollBar {
 public:
  static constexpr int kThickness = 16;
  static constexpr int kMinThumbLength = 8;

  // Holding an arrow or the track down repeats its click: after this delay,
  // then at this rate, for as long as the pointer stays on that part.
  static constexpr std::chrono::milliseconds kRepeatDelay{400};
  static constexpr std::chrono::milliseconds kRepeatInterval{50};

  explicit TControlScrollBar(TScrollBarKind kind) : kind_(kind) {}
  ~TControlScrollBar();
  TControlScrollBar(const TControlScrollBar&) = delete;
  TControlScrollBar& operator=(const TControlScrollBar&) = delete;

  TScrollBarKind Kind() const { return kind_; }
  int Position() const { return position_; }
  // Clamps to 0..MaxPosition() and reports the move to the form.
  void SetPosition(int position);
  int Range() const { return range_; }
  int Page() const { return page_; }
  int MaxPosition() const { return range_ > page_ ? range_ - page_ : 0; }
  bool IsScrollBarVisible() const { return visible_; }
  // Pixels one arrow click scrolls.
  int Increment() const { return increment_; }
  void SetIncrement(int increment) { increment_ = increment; }

  // What the form tells the bar.
  void SetOnScroll(std::function<void(int delta)> on_scroll) { on_scroll_ = std::move(on_scroll); }
  void SetMetrics(int range, int page, bool visible);
  void SetBarRect(const TRect& rect) { bar_ = rect; }
  const TRect& BarRect() const { return bar_; }

  ScrollBarPart HitTest(TPoint point) const;
  TRect PartRect(ScrollBarPart part) const;
  // The position that puts the thumb's leading edge `offset` pixels into the track.
  int PositionForThumbOffset(int offset) const;
  // Offset of the thumb's leading edge from the track's start.
  int ThumbOffset() const;
  // Acts on a click on `part`: a line for the arrows, a page for the track.
  void Click(ScrollBarPart part);

  // Button 1 pressed at `point`: clicks the part hit (and keeps clicking it
  // while held), or takes hold of the thumb, which then follows MouseMove
  // until MouseUp. False when the press missed the bar.
  bool MouseDown(TPoint point);
  void MouseMove(TPoint point);
  void MouseUp();
  bool Dragging() const { return dragging_; }
  // A press on the bar is held: the thumb dragged, or a part repeating.
  bool Tracking() const { return dragging_ || held_part_ != ScrollBarPart::Nowhere; }

  void Paint(TCanvas& canvas) const;

 private:
  int Length() const;  // along the bar
  int ArrowLength() const;
  int TrackLength() const;
  int ThumbLength() const;
  // A rectangle from `from` to `to` along the bar, full thickness across it.
  TRect Span(int from, int to) const;
  void PaintArrow(TCanvas& canvas, ScrollBarPart part) const;
  void StopRepeat();
  void Repeat();
  int Along(TPoint point) const;

  TScrollBarKind kind_;
  int position_ = 0;
  int range_ = 0;
  int page_ = 0;
  bool visible_ = false;
  int increment_ = 8;
  TRect bar_;
  std::function<void(int)> on_scroll_;
  ScrollBarPart held_part_ = ScrollBarPart::Nowhere;
  TPoint held_point_{};
  // Pending while a held part repeats: the delay's, then the rate's.
  LoopDeadline repeat_;
  bool dragging_ = false;
  int grab_offset_ = 0;  // from the thumb's leading edge to the pointer
};

}  // namespace platform
