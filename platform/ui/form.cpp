/*
 * Joins a native window to the controls laid out in it. Notices from the window arrive through the
 * FormWindowClient overrides and become stored bounds, scrolling, painting or a new scroll bar
 * layout. Scrolling moves the controls themselves, so the layout rebuilds the full range from
 * their current bounds plus the bar positions. Two flags steer that layout: scroll_bars_owed_ puts
 * it off while the form is not showing, until someone reads the bars, and bars_held_ suppresses it
 * while the form is moving or measuring its own controls.
 */
#include "platform/ui/form.h"

#include <algorithm>

#include "platform/ui/canvas.h"

namespace platform {

TForm::TForm(TComponent* owner) : TControl(owner) {
  StoreBounds(0, 0, 320, 240);
  window_ = CreateFormWindow(*this, BoundsRect());
  // The controls move against the bar: a delta of 30 shifts them by -30.
  horz_scroll_bar_.SetOnScroll([this](int delta) { ScrollBy(-delta, 0); });
  vert_scroll_bar_.SetOnScroll([this](int delta) { ScrollBy(0, -delta); });
}

// The components go first, while the window they paint on still exists.
TForm::~TForm() {
  DestroyComponents();
}

void TForm::SetCaption(std::string caption) {
  caption_ = std::move(caption);
  window_->SetTitle(caption_);
}

void TForm::SetBounds(int left, int top, int width, int height) {
  StoreBounds(left, top, width, height);
  window_->MoveResize(TRect::FromSize(left, top, width, height));
}

int TForm::ClientWidth() const {
  return window_->ClientWidth();
}
int TForm::ClientHeight() const {
  return window_->ClientHeight();
}

void TForm::SetAutoScroll(bool auto_scroll) {
  auto_scroll_ = auto_scroll;
  UpdateScrollBars();
  Invalidate();
}

// The window is asked for first: the window manager maps it while the
// controls make the measurements they owe, setting up the fonts for them.
void TForm::Show() {
  window_->SetUnpaintedColor(ColorToRGB(Color()));
  window_->Show();
  // Comes after the window's Show, because UpdateScrollBars only puts the layout off while
  // Showing() is false.
  UpdateScrollBars();
}

void TForm::Hide() {
  window_->Hide();
}

void TForm::Close() {
  if (close_handler_) {
    // Runs a copy, so that a handler that replaces close_handler_ does not destroy the function
    // being executed.
    const std::function<void()> handler = close_handler_;
    handler();
  } else {
    Hide();
  }
}

bool TForm::Showing() const {
  return window_->Shown();
}
bool TForm::Minimized() const {
  return window_->Minimized();
}

void TForm::Repaint() {
  window_->Paint();
}

void TForm::Invalidate() {
  // window_ is null until the constructor body has created it; an earlier call does nothing.
  if (window_)
    window_->Invalidate();
}

int TForm::PaintCount() const {
  return window_->PaintCount();
}

unsigned long TForm::WindowId() const {
  return window_->Id();
}

TPoint TForm::TextExtent(const TFont& font, const std::string& text) {
  return window_->TextExtent(font, text);
}

std::string TForm::ServedFontFamily(const TFont& font) {
  return window_->ServedFontFamily(font);
}

TControl* TForm::ControlAtPointer() {
  const std::optional<TPoint> point = window_->PointerPosition();
  return point ? ControlAt(*point) : nullptr;
}

TControl* TForm::ControlAt(TPoint client_point) {
  // A point over a visible scroll bar lies outside the content, so it counts as the form and not
  // as a control hidden beneath the bar.
  if (!ContentRect().Contains(client_point))
    return this;
  // Runs backwards because Paint draws forwards: where controls overlap, the one painted last is
  // found first.
  for (std::size_t i = ControlCount(); i-- > 0;) {
    TControl* control = Controls(i);
    if (control->Visible() && control->BoundsRect().Contains(client_point))
      return control;
  }
  return this;
}

bool TForm::MouseCaptured() const {
  return window_->Captured();
}

TControl* TForm::CaptureControl() const {
  // The token expires with the control, so the raw pointer is not handed out after the control is
  // gone.
  if (!window_->Captured() || capture_alive_.expired())
    return nullptr;
  return capture_control_;
}

void TForm::CaptureBegan(TPoint client_point) {
  // ControlAt falls back to the form and never returns null, so the result can be dereferenced.
  // HeldButtons announces the capture before the press, so this is already set when PointerPressed
  // runs.
  capture_control_ = ControlAt(client_point);
  capture_alive_ = capture_control_->Alive();
}

void TForm::CaptureEnded() {
  capture_control_ = nullptr;
  capture_alive_.reset();
}

void TForm::ScrollBy(int dx, int dy) {
  // Without the hold, a control's bounds change could lay the bars out while some controls have
  // moved and others have not.
  bars_held_ = true;
  for (std::size_t i = 0; i < ControlCount(); ++i) {
    TControl* control = Controls(i);
    control->SetBounds(control->Left() + dx, control->Top() + dy, control->Width(),
                       control->Height());
  }
  bars_held_ = false;
  Invalidate();
}

TRect TForm::ContentRect() const {
  // Whether the bars are visible is known only after an owed layout has run.
  SettleScrollBars();
  const int thickness = TControlScrollBar::kThickness;
  return {0, 0, ClientWidth() - (vert_scroll_bar_.IsScrollBarVisible() ? thickness : 0),
          ClientHeight() - (horz_scroll_bar_.IsScrollBarVisible() ? thickness : 0)};
}

void TForm::PaintClient(TCanvas& canvas) {
  Paint(canvas);
}

void TForm::WindowBoundsChanged(const TRect& outer) {
  // Only stores the bounds; going through SetBounds would ask the window to move again.
  StoreBounds(outer.left, outer.top, outer.Width(), outer.Height());
}

void TForm::ClientOriginChanged(TPoint origin) {
  client_origin_ = origin;
}

void TForm::CloseRequested() {
  Close();
}

void TForm::PointerPressed(PointerButton button, TPoint client_point) {
  TControlScrollBar& wheeled =
      vert_scroll_bar_.IsScrollBarVisible() ? vert_scroll_bar_ : horz_scroll_bar_;
  const auto step = [](TControlScrollBar& bar, int steps) {
    // A wheel notch is worth three increments: with an increment of 8, one step down from position
    // 40 asks for 64.
    bar.SetPosition(bar.Position() + steps * 3 * bar.Increment());
  };
  switch (button) {
    case PointerButton::kWheelUp:
      return step(wheeled, -1);
    case PointerButton::kWheelDown:
      return step(wheeled, 1);
    case PointerButton::kWheelLeft:
      return step(horz_scroll_bar_, -1);
    case PointerButton::kWheelRight:
      return step(horz_scroll_bar_, 1);
    case PointerButton::kLeft:
      // The vertical bar is offered the press only when the horizontal one declines it.
      if (!horz_scroll_bar_.MouseDown(client_point))
        vert_scroll_bar_.MouseDown(client_point);
      return;
    default:
      return;
  }
}

void TForm::PointerReleased(PointerButton button) {
  if (button != PointerButton::kLeft)
    return;
  horz_scroll_bar_.MouseUp();
  vert_scroll_bar_.MouseUp();
}

void TForm::PointerMoved(TPoint client_point) {
  if (!horz_scroll_bar_.Tracking() && !vert_scroll_bar_.Tracking())
    return;
  horz_scroll_bar_.MouseMove(client_point);
  vert_scroll_bar_.MouseMove(client_point);
}

void TForm::Paint(TCanvas& canvas) {
  const TRect client{0, 0, ClientWidth(), ClientHeight()};
  // Fills the whole client area, including the corner that neither bar covers when both are
  // visible.
  canvas.FillRect(client, ColorToRGB(Color()));
  canvas.PushClip(ContentRect());
  for (std::size_t i = 0; i < ControlCount(); ++i) {
    if (Controls(i)->Visible())
      Controls(i)->Paint(canvas);
  }
  // The bars lie outside the content rectangle, so the clip has to go before they are painted.
  canvas.PopClip();
  horz_scroll_bar_.Paint(canvas);
  vert_scroll_bar_.Paint(canvas);
}

void TForm::ChangeScale(int multiplier, int divisor) {
  for (std::size_t i = 0; i < ControlCount(); ++i)
    Controls(i)->ChangeScale(multiplier, divisor);
}

void TForm::Loaded() {
  TControl::Loaded();
  // Scaling comes before the bars, whose ranges depend on the scaled controls.
  ScaleToScreen();
  UpdateScrollBars();
}

// Fonts follow the screen's resolution; the controls follow the font when
// its text height changes with it. The window keeps its size.
void TForm::ScaleToScreen() {
  const int screen_ppi = window_->ScreenPixelsPerInch();
  // The design resolution is a divisor below, so zero or less means no scaling.
  if (screen_ppi == pixels_per_inch_ || pixels_per_inch_ <= 0)
    return;
  TFont font = Font();
  // Designed at 96 and shown at 120, a font height of 16 becomes 20. If "0" then measures 16
  // pixels against a designed 13, the controls are scaled by 16/13.
  font.SetHeight(MulDiv(font.Height(), screen_ppi, pixels_per_inch_));
  const int screen_text_height = TextExtent(font, "0").y;
  if (screen_text_height != text_height_ && text_height_ > 0) {
    ChangeScale(screen_text_height, text_height_);
  }
  SetFont(font);
  // Storing the screen's values makes a second call return early instead of scaling twice.
  pixels_per_inch_ = screen_ppi;
  text_height_ = screen_text_height;
}

void TForm::DoCreate() {
  if (OnCreate)
    OnCreate(this);
}

void TForm::DoDestroy() {
  if (destroyed_)
    return;
  // Set before the handler runs, so a nested call returns at once.
  destroyed_ = true;
  Hide();
  if (OnDestroy)
    OnDestroy(this);
}

void TForm::ClientResized() {
  UpdateScrollBars();
  Invalidate();
}

void TForm::ControlBoundsChanged() {
  if (!bars_held_)
    UpdateScrollBars();
}

void TForm::FontChanged() {
  Invalidate();
}

// The range comes from the controls' bounds. Until the form shows they are
// read only when the bars are asked for, so that no text is measured early.
void TForm::UpdateScrollBars() {
  scroll_bars_owed_ = !Showing();
  if (!scroll_bars_owed_)
    LayOutScrollBars();
}

void TForm::SettleScrollBars() const {
  if (!scroll_bars_owed_)
    return;
  // Cleared before the layout, so a read of the bars during it does not start another.
  scroll_bars_owed_ = false;
  // Settling is part of reading; no form is itself const.
  const_cast<TForm*>(this)->LayOutScrollBars();
}

void TForm::LayOutScrollBars() {
  bars_held_ = true;
  for (std::size_t i = 0; i < ControlCount(); ++i)
    Controls(i)->SettleBounds();
  bars_held_ = false;
  if (!auto_scroll_) {
    horz_scroll_bar_.SetMetrics(0, 0, false);
    vert_scroll_bar_.SetMetrics(0, 0, false);
    return;
  }
  int range_x = 0;
  int range_y = 0;
  for (std::size_t i = 0; i < ControlCount(); ++i) {
    const TControl* control = Controls(i);
    if (!control->Visible())
      continue;
    // Adding the position undoes the scrolling: a right edge designed at 500 sits at 400 after
    // scrolling by 100, and the range is still 500.
    range_x = std::max(range_x, control->Left() + control->Width() + horz_scroll_bar_.Position());
    range_y = std::max(range_y, control->Top() + control->Height() + vert_scroll_bar_.Position());
  }
  const int thickness = TControlScrollBar::kThickness;
  const int width = ClientWidth();
  const int height = ClientHeight();
  bool need_horizontal = range_x > width;
  bool need_vertical = range_y > height;
  // One bar takes room from the other direction and may make the second necessary. With a
  // thickness of 16, a 320 by 240 client and a range of 400 by 230, the horizontal bar leaves 224
  // pixels of height, so the vertical bar is needed too.
  if (need_horizontal && !need_vertical)
    need_vertical = range_y > height - thickness;
  if (need_vertical && !need_horizontal)
    need_horizontal = range_x > width - thickness;
  // A client area narrower than a bar gives a page of zero, not a negative one.
  const int page_x = std::max(0, width - (need_vertical ? thickness : 0));
  const int page_y = std::max(0, height - (need_horizontal ? thickness : 0));
  horz_scroll_bar_.SetBarRect({0, height - thickness, page_x, height});
  vert_scroll_bar_.SetBarRect({width - thickness, 0, width, page_y});
  horz_scroll_bar_.SetMetrics(range_x, page_x, need_horizontal);
  vert_scroll_bar_.SetMetrics(range_y, page_y, need_vertical);
}

}  // namespace platform
