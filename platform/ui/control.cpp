#include "platform/ui/control.h"

#include <algorithm>

namespace platform {

TControl::TControl(TComponent* owner) : TComponent(owner) {}

TControl::~TControl() {
  for (TControl* child : controls_)
    child->parent_ = nullptr;
  SetParent(nullptr);
}

void TControl::SetParent(TControl* parent) {
  if (parent == parent_)
    return;
  // What the bounds owe is measured on the parent they were laid out on.
  SettleBounds();
  if (parent_ != nullptr) {
    Invalidate();
    std::erase(parent_->controls_, this);
    parent_->ControlBoundsChanged();
  }
  parent_ = parent;
  if (parent_ != nullptr) {
    parent_->controls_.push_back(this);
    ParentFontChanged();
    ParentColorChanged();
    Invalidate();
    parent_->ControlBoundsChanged();
  }
}

void TControl::SetBounds(int left, int top, int width, int height) {
  bounds_owed_ = false;
  if (left == left_ && top == top_ && width == width_ && height == height_)
    return;
  StoreBounds(left, top, width, height);
  Invalidate();
  if (parent_ != nullptr)
    parent_->ControlBoundsChanged();
}

// The parent hears of it as of any change, since the bounds may yet change.
void TControl::OweBounds() {
  bounds_owed_ = true;
  if (parent_ != nullptr)
    parent_->ControlBoundsChanged();
}

// Reading is what settles the bounds, so it measures from const access too;
// no control is itself const, owned as each is by its component owner.
void TControl::MeasureOwedBounds() const {
  bounds_owed_ = false;
  const_cast<TControl*>(this)->MeasureBounds();
}

void TControl::StoreBounds(int left, int top, int width, int height) {
  left_ = left;
  top_ = top;
  width_ = width;
  height_ = height;
}

TColor TControl::Color() const {
  return parent_color_ && parent_ != nullptr ? parent_->Color() : color_;
}

void TControl::SetColor(TColor color) {
  color_ = color;
  parent_color_ = false;
  ColorChanged();
  for (TControl* child : controls_)
    child->ParentColorChanged();
}

void TControl::SetParentColor(bool parent_color) {
  if (parent_color == parent_color_)
    return;
  parent_color_ = parent_color;
  ColorChanged();
}

const TFont& TControl::Font() const {
  return parent_font_ && parent_ != nullptr ? parent_->Font() : font_;
}

void TControl::SetFont(const TFont& font) {
  font_ = font;
  parent_font_ = false;
  FontChanged();
  for (TControl* child : controls_)
    child->ParentFontChanged();
}

void TControl::SetParentFont(bool parent_font) {
  if (parent_font == parent_font_)
    return;
  parent_font_ = parent_font;
  FontChanged();
}

void TControl::ParentFontChanged() {
  if (!parent_font_)
    return;
  FontChanged();
  for (TControl* child : controls_)
    child->ParentFontChanged();
}

void TControl::ParentColorChanged() {
  if (!parent_color_)
    return;
  ColorChanged();
  for (TControl* child : controls_)
    child->ParentColorChanged();
}

void TControl::SetVisible(bool visible) {
  if (visible == visible_)
    return;
  visible_ = visible;
  Invalidate();
  if (parent_ != nullptr)
    parent_->ControlBoundsChanged();
}

void TControl::MouseEnter() {
  if (OnMouseEnter)
    OnMouseEnter(this);
}

void TControl::MouseLeave() {
  if (OnMouseLeave)
    OnMouseLeave(this);
}

TForm* TControl::ParentForm() {
  return parent_ != nullptr ? parent_->ParentForm() : nullptr;
}

void TControl::Invalidate() {
  if (parent_ != nullptr)
    parent_->Invalidate();
}

void TControl::Paint(TCanvas&) {}

void TControl::ChangeScale(int multiplier, int divisor) {
  SetBounds(MulDiv(Left(), multiplier, divisor), MulDiv(Top(), multiplier, divisor),
            MulDiv(Width(), multiplier, divisor), MulDiv(Height(), multiplier, divisor));
  // After the bounds, so that a control sizing itself to its text has the last word.
  if (!parent_font_) {
    TFont font = font_;
    font.SetHeight(MulDiv(font.Height(), multiplier, divisor));
    SetFont(font);
  }
  for (TControl* child : controls_)
    child->ChangeScale(multiplier, divisor);
}

}  // namespace platform
