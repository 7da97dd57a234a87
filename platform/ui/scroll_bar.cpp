/*
 * Keeps a scroll position, lays out the bar's parts from it and turns presses into moves. Arrow
 * and track clicks and thumb drags all end in SetPosition, which clamps and reports the change to
 * on_scroll_. Painting and hit testing both take their rectangles from PartRect, so what is drawn
 * is what is hit. A press sets either the drag state or the held part with its timer, and MouseUp
 * ends both.
 */
#include "platform/ui/scroll_bar.h"

#include <algorithm>
#include <vector>

#include "platform/core/event_loop.h"
#include "platform/ui/canvas.h"
#include "platform/ui/color.h"

namespace platform {

TControlScrollBar::~TControlScrollBar() {
  // The timer's callback holds `this`, so it must not outlive the bar.
  StopRepeat();
}

void TControlScrollBar::SetPosition(int position) {
  const int clamped = std::clamp(position, 0, MaxPosition());
  if (clamped == position_)
    return;
  const int delta = clamped - position_;
  // Stored before the callback runs, so a handler that reads Position() sees the new value.
  position_ = clamped;
  if (on_scroll_)
    on_scroll_(delta);
}

void TControlScrollBar::SetMetrics(int range, int page, bool visible) {
  range_ = range;
  page_ = page;
  visible_ = visible;
  // Runs after the new range and page are stored, since the clamp depends on them. A shrunken
  // range pulls the position back, a hidden bar returns to 0, and either move is reported.
  SetPosition(visible_ ? position_ : 0);
}

int TControlScrollBar::Length() const {
  return kind_ == TScrollBarKind::sbHorizontal ? bar_.Width() : bar_.Height();
}

int TControlScrollBar::ArrowLength() const {
  // On a bar shorter than two full arrows they share the length: 20 pixels give two arrows of 10
  // and no track.
  return std::min(kThickness, Length() / 2);
}

int TControlScrollBar::TrackLength() const {
  return std::max(0, Length() - 2 * ArrowLength());
}

int TControlScrollBar::ThumbLength() const {
  // Nothing to scroll: the thumb fills the track, and the division by range_ below is avoided.
  if (range_ <= 0 || page_ >= range_)
    return TrackLength();
  // A bar 200 long has a track of 200 - 2 * 16 = 168; with page 100 of range 400 the thumb is 42
  // long.
  const int proportional = MulDiv(TrackLength(), page_, range_);
  return std::min(TrackLength(), std::max(kMinThumbLength, proportional));
}

int TControlScrollBar::ThumbOffset() const {
  const int travel = TrackLength() - ThumbLength();
  // In that example the thumb can travel 168 - 42 = 126, so position 150 of 300 puts it 63 into
  // the track.
  return MaxPosition() == 0 ? 0 : MulDiv(travel, position_, MaxPosition());
}

int TControlScrollBar::PositionForThumbOffset(int offset) const {
  const int travel = TrackLength() - ThumbLength();
  // A thumb as long as its track cannot move, and travel is the divisor below.
  if (travel <= 0)
    return 0;
  return std::clamp(MulDiv(offset, MaxPosition(), travel), 0, MaxPosition());
}

TRect TControlScrollBar::Span(int from, int to) const {
  if (kind_ == TScrollBarKind::sbHorizontal) {
    return {bar_.left + from, bar_.top, bar_.left + to, bar_.bottom};
  }
  return {bar_.left, bar_.top + from, bar_.right, bar_.top + to};
}

TRect TControlScrollBar::PartRect(ScrollBarPart part) const {
  const int arrow = ArrowLength();
  // ThumbOffset counts from the track's start, so the first arrow's length is added to get a
  // distance along the bar.
  const int thumb_start = arrow + ThumbOffset();
  const int thumb_end = thumb_start + ThumbLength();
  switch (part) {
    case ScrollBarPart::LineBack:
      return Span(0, arrow);
    case ScrollBarPart::PageBack:
      return Span(arrow, thumb_start);
    case ScrollBarPart::Thumb:
      return Span(thumb_start, thumb_end);
    case ScrollBarPart::PageForward:
      return Span(thumb_end, Length() - arrow);
    case ScrollBarPart::LineForward:
      return Span(Length() - arrow, Length());
    case ScrollBarPart::Nowhere:
      break;
  }
  return {};
}

ScrollBarPart TControlScrollBar::HitTest(TPoint point) const {
  if (!visible_ || !bar_.Contains(point))
    return ScrollBarPart::Nowhere;
  for (ScrollBarPart part :
       {ScrollBarPart::LineBack, ScrollBarPart::Thumb, ScrollBarPart::LineForward,
        ScrollBarPart::PageBack, ScrollBarPart::PageForward}) {
    if (PartRect(part).Contains(point))
      return part;
  }
  return ScrollBarPart::Nowhere;
}

void TControlScrollBar::Click(ScrollBarPart part) {
  switch (part) {
    case ScrollBarPart::LineBack:
      SetPosition(position_ - increment_);
      break;
    case ScrollBarPart::LineForward:
      SetPosition(position_ + increment_);
      break;
    case ScrollBarPart::PageBack:
      SetPosition(position_ - page_);
      break;
    case ScrollBarPart::PageForward:
      SetPosition(position_ + page_);
      break;
    case ScrollBarPart::Thumb:
    case ScrollBarPart::Nowhere:
      break;
  }
}

int TControlScrollBar::Along(TPoint point) const {
  return kind_ == TScrollBarKind::sbHorizontal ? point.x - bar_.left : point.y - bar_.top;
}

bool TControlScrollBar::MouseDown(TPoint point) {
  const ScrollBarPart part = HitTest(point);
  if (part == ScrollBarPart::Nowhere)
    return false;
  if (part == ScrollBarPart::Thumb) {
    dragging_ = true;
    // Where on the thumb it was grabbed, so that it does not jump to the pointer: with the arrow
    // 16 long and the thumb at 63, a press at 85 gives 6.
    grab_offset_ = Along(point) - ArrowLength() - ThumbOffset();
  } else {
    // The first click comes at once; the timer adds the later ones.
    Click(part);
    held_part_ = part;
    held_point_ = point;
    repeat_ = EventLoop::Instance().After(kRepeatDelay, [this] { Repeat(); });
  }
  return true;
}

void TControlScrollBar::MouseMove(TPoint point) {
  // Only noted here; the next Repeat compares it with the held part.
  if (held_part_ != ScrollBarPart::Nowhere)
    held_point_ = point;
  if (!dragging_)
    return;
  // Undoes the sum made at the press: at 127 along, 127 - 16 - 6 = 105 into the track, which is
  // position 250 when 126 pixels of travel cover 300.
  SetPosition(PositionForThumbOffset(Along(point) - ArrowLength() - grab_offset_));
}

void TControlScrollBar::MouseUp() {
  dragging_ = false;
  held_part_ = ScrollBarPart::Nowhere;
  StopRepeat();
}

void TControlScrollBar::StopRepeat() {
  repeat_.Cancel();
}

// A page click repeats until the thumb reaches the pointer; an arrow until
// the end. Moving off the part pauses it, as moving back resumes it.
void TControlScrollBar::Repeat() {
  // The delay's one-shot deadline has gone once it fires: the rate takes over.
  if (!repeat_.Pending())
    repeat_ = EventLoop::Instance().Every(kRepeatInterval, [this] { Repeat(); });
  // Tested afresh at each tick, because a page click moves the thumb and with it the edges of the
  // track parts.
  if (HitTest(held_point_) == held_part_)
    Click(held_part_);
}

void TControlScrollBar::Paint(TCanvas& canvas) const {
  if (!visible_)
    return;
  canvas.FillRect(bar_, ColorToRGB(clScrollBar));
  PaintArrow(canvas, ScrollBarPart::LineBack);
  PaintArrow(canvas, ScrollBarPart::LineForward);
  const TRect thumb = PartRect(ScrollBarPart::Thumb);
  // The two pixels are taken off across the bar only; along it the body keeps the thumb's full
  // length.
  const TRect inset{thumb.left + 2, thumb.top + 2, thumb.right - 2, thumb.bottom - 2};
  const TRect body = kind_ == TScrollBarKind::sbHorizontal
                         ? TRect{thumb.left, inset.top, thumb.right, inset.bottom}
                         : TRect{inset.left, thumb.top, inset.right, thumb.bottom};
  canvas.FillRect(body, ColorToRGB(clBtnShadow));
}

// A small filled triangle pointing away from the track.
void TControlScrollBar::PaintArrow(TCanvas& canvas, ScrollBarPart part) const {
  const TRect box = PartRect(part);
  canvas.FillRect(box, ColorToRGB(clBtnFace));
  const int cx = (box.left + box.right) / 2;
  const int cy = (box.top + box.bottom) / 2;
  // A 16 by 16 box at the origin gives size 4: on a vertical bar the back arrow has its tip at (8,
  // 5) and its base from (4, 11) to (12, 11).
  const int size = std::max(2, std::min(box.Width(), box.Height()) * 3 / 10);
  const int direction = part == ScrollBarPart::LineBack ? -1 : 1;
  const int tip = direction * (size - 1);
  const int base = -direction * (size - 1);
  const std::vector<TPoint> triangle =
      kind_ == TScrollBarKind::sbHorizontal
          ? std::vector<TPoint>{{cx + tip, cy}, {cx + base, cy - size}, {cx + base, cy + size}}
          : std::vector<TPoint>{{cx, cy + tip}, {cx - size, cy + base}, {cx + size, cy + base}};
  canvas.FillPolygon(triangle, ColorToRGB(clBtnText));
}

}  // namespace platform
