#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/geometry.h"
#include "platform/ui/color.h"
#include "platform/ui/font.h"

namespace platform {

class TCanvas;
class TForm;

// A visible component inside a form. Left and Top are relative to the
// parent's client area. Controls draw into their form's canvas; only the form
// has a window of its own.
class TControl : public TComponent {
 public:
  explicit TControl(TComponent* owner);
  ~TControl() override;

  TControl* Parent() const { return parent_; }
  void SetParent(TControl* parent);
  std::size_t ControlCount() const { return controls_.size(); }
  TControl* Controls(std::size_t index) const { return controls_.at(index); }

  int Left() const { return SettledBounds().left_; }
  int Top() const { return SettledBounds().top_; }
  int Width() const { return SettledBounds().width_; }
  int Height() const { return SettledBounds().height_; }
  void SetLeft(int left) { SetBounds(left, Top(), Width(), Height()); }
  void SetTop(int top) { SetBounds(Left(), top, Width(), Height()); }
  void SetWidth(int width) { SetBounds(Left(), Top(), width, Height()); }
  void SetHeight(int height) { SetBounds(Left(), Top(), Width(), height); }
  // Bounds set outright replace any measurement still owed.
  virtual void SetBounds(int left, int top, int width, int height);
  TRect BoundsRect() const { return TRect::FromSize(Left(), Top(), Width(), Height()); }
  // Makes the measurement the bounds still owe, if any.
  void SettleBounds() const {
    if (bounds_owed_)
      MeasureOwedBounds();
  }

  // With ParentColor the parent's colour serves; setting a colour ends that.
  TColor Color() const;
  void SetColor(TColor color);
  bool ParentColor() const { return parent_color_; }
  void SetParentColor(bool parent_color);

  // With ParentFont the parent's font serves; setting a font ends that.
  const TFont& Font() const;
  void SetFont(const TFont& font);
  bool ParentFont() const { return parent_font_; }
  void SetParentFont(bool parent_font);

  bool Visible() const { return visible_; }
  void SetVisible(bool visible);

  TNotifyEvent OnMouseEnter;
  TNotifyEvent OnMouseLeave;
  // Raised by the application when the pointer comes onto or leaves the control.
  void MouseEnter();
  void MouseLeave();

  // Expires when the control is destroyed, for those who keep a pointer to it.
  std::weak_ptr<const void> Alive() const { return alive_; }

  // The form this control is placed on (itself for a form), or null.
  virtual TForm* ParentForm();
  // Asks the form to paint again when the loop next gets to it.
  virtual void Invalidate();
  virtual void Paint(TCanvas& canvas);

  // Multiplies position, size and own font by multiplier / divisor, the
  // controls inside included.
  virtual void ChangeScale(int multiplier, int divisor);

 protected:
  // A control inside this one has moved, resized, shown, hidden, come or gone.
  virtual void ControlBoundsChanged() {}
  // The font or colour in effect has changed.
  virtual void FontChanged() {}
  virtual void ColorChanged() { Invalidate(); }
  // Writes the bounds without the side effects of SetBounds.
  void StoreBounds(int left, int top, int width, int height);
  // The bounds wait on a measurement (a text's extent, say) that is made
  // when they are first read or settled; until then they read as stored.
  void OweBounds();
  // Makes the measurement OweBounds put off.
  virtual void MeasureBounds() {}

 private:
  void ParentFontChanged();
  void ParentColorChanged();
  const TControl& SettledBounds() const {
    SettleBounds();
    return *this;
  }
  void MeasureOwedBounds() const;

  TControl* parent_ = nullptr;
  std::vector<TControl*> controls_;
  int left_ = 0;
  int top_ = 0;
  int width_ = 0;
  int height_ = 0;
  TColor color_ = clBtnFace;
  bool parent_color_ = false;
  TFont font_;
  bool parent_font_ = true;
  bool visible_ = true;
  mutable bool bounds_owed_ = false;
  std::shared_ptr<const void> alive_ = std::make_shared<int>(0);
};

}  // namespace platform
