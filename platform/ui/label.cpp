/*
 * Sizes a line of text to its caption and paints it. Changes of caption, font or AutoSize go
 * through AdjustBounds, which measures at once on a showing form and otherwise leaves the
 * measuring owed.
 */
#include "platform/ui/label.h"

#include "platform/ui/canvas.h"
#include "platform/ui/form.h"

namespace platform {

TLabel::TLabel(TComponent* owner) : TControl(owner) {
  SetParentColor(true);
  StoreBounds(0, 0, 65, 17);
}

void TLabel::SetCaption(std::string caption) {
  if (caption == caption_)
    return;
  caption_ = std::move(caption);
  AdjustBounds();
  Invalidate();
}

void TLabel::SetAutoSize(bool auto_size) {
  // Comes before the flag changes: with AutoSize off, AdjustBounds returns early.
  SettleBounds();
  auto_size_ = auto_size;
  AdjustBounds();
}

void TLabel::SetTransparent(bool transparent) {
  transparent_ = transparent;
  Invalidate();
}

void TLabel::Loaded() {
  TControl::Loaded();
  AdjustBounds();
}

void TLabel::FontChanged() {
  AdjustBounds();
  Invalidate();
}

void TLabel::AdjustBounds() {
  if (!auto_size_ || Loading() || ParentForm() == nullptr)
    return;
  if (ParentForm()->Showing())
    MeasureBounds();
  else
    OweBounds();
}

void TLabel::MeasureBounds() {
  TForm* form = ParentForm();
  if (form == nullptr)
    return;
  const TPoint extent = form->TextExtent(Font(), caption_);
  SetBounds(Left(), Top(), extent.x, extent.y);
}

void TLabel::Paint(TCanvas& canvas) {
  const TRect bounds = BoundsRect();
  if (!transparent_)
    canvas.FillRect(bounds, ColorToRGB(Color()));
  // With AutoSize off the text may be larger than the bounds, so it is cut at their edges.
  canvas.PushClip(bounds);
  canvas.TextOut(bounds.left, bounds.top, caption_, Font());
  canvas.PopClip();
}

}  // namespace platform
