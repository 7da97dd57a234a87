#pragma once

#include <memory>
#include <string>

#include <functional>

#include "platform/ui/control.h"
#include "platform/ui/form_window.h"
#include "platform/ui/scroll_bar.h"

namespace platform {

// A top-level window. Left, Top, Width and Height are its outer frame on the
// screen, the window manager's decorations included; while the window is
// minimised Left and Top read its restored position. The controls on it sit
// in its client area, which scrolls when they do not fit (AutoScroll).
class TForm : public TControl, private FormWindowClient {
 public:
  explicit TForm(TComponent* owner);
  ~TForm() override;

  const std::string& Caption() const { return caption_; }
  void SetCaption(std::string caption);
  void SetBounds(int left, int top, int width, int height) override;
  int ClientWidth() const;
  int ClientHeight() const;
  // The client area's top-left corner on the screen; while the window is
  // minimised, that of its restored position.
  TPoint ClientOrigin() const { return client_origin_; }

  // Every paint goes through an off-screen buffer whatever the setting; the
  // property is kept for programs that ask for it.
  bool DoubleBuffered() const { return double_buffered_; }
  void SetDoubleBuffered(bool double_buffered) { double_buffered_ = double_buffered; }
  bool AutoScroll() const { return auto_scroll_; }
  void SetAutoScroll(bool auto_scroll);
  TControlScrollBar& HorzScrollBar() {
    SettleScrollBars();
    return horz_scroll_bar_;
  }
  TControlScrollBar& VertScrollBar() {
    SettleScrollBars();
    return vert_scroll_bar_;
  }

  // The resolution and the height of "0" the form was designed with; when
  // the screen differs, loading scales the font and the controls.
  int PixelsPerInch() const { return pixels_per_inch_; }
  void SetPixelsPerInch(int pixels_per_inch) { pixels_per_inch_ = pixels_per_inch; }
  int TextHeight() const { return text_height_; }
  void SetTextHeight(int text_height) { text_height_ = text_height; }
  bool OldCreateOrder() const { return old_create_order_; }
  void SetOldCreateOrder(bool old_create_order) { old_create_order_ = old_create_order; }

  TNotifyEvent OnCreate;
  TNotifyEvent OnDestroy;

  void Show();
  void Hide();
  // Hides the form, or runs the close handler instead when one is set (the
  // application sets one on its main form, to end the program).
  void Close();
  void SetCloseHandler(std::function<void()> handler) { close_handler_ = std::move(handler); }
  bool Showing() const;
  bool Minimized() const;

  // Paints the whole client area now and hands it to the X server before
  // returning, so that later drawing on the screen lands over the result.
  void Repaint();
  void Invalidate() override;
  // How many paints have reached the mapped window.
  int PaintCount() const;
  // The window's X id, for finding it from outside.
  unsigned long WindowId() const;

  // Advance of `text` and the font's line height, in pixels.
  TPoint TextExtent(const TFont& font, const std::string& text);
  // The family the system serves for `font`, its substitute when it lacks that one.
  std::string ServedFontFamily(const TFont& font);

  // The control under the pointer in the client area (the form itself where
  // no control is), or null when the pointer is elsewhere.
  TControl* ControlAtPointer();
  TControl* ControlAt(TPoint client_point);
  // Whether a mouse button pressed on the window is still held.
  bool MouseCaptured() const;
  // The control the held button was pressed on (the form itself for its
  // background), or null when no button is held or that control is gone.
  TControl* CaptureControl() const;

  // Moves the controls by (dx, dy) pixels.
  void ScrollBy(int dx, int dy);

  TForm* ParentForm() override { return this; }
  void Paint(TCanvas& canvas) override;
  // Scales the controls only: the window keeps its size.
  void ChangeScale(int multiplier, int divisor) override;
  void Loaded() override;

  // Raises OnCreate; the application calls it once the form is loaded.
  void DoCreate();
  // Hides the window and raises OnDestroy, once; the owner calls it before
  // destroying the form.
  void DoDestroy();

  // The client area the controls show in: without the scroll bars.
  TRect ContentRect() const;

 protected:
  void FontChanged() override;
  void ControlBoundsChanged() override;

 private:
  void WindowBoundsChanged(const TRect& outer) override;
  void ClientOriginChanged(TPoint origin) override;
  void ClientResized() override;
  void CloseRequested() override;
  void PaintClient(TCanvas& canvas) override;
  void PointerPressed(PointerButton button, TPoint client_point) override;
  void PointerReleased(PointerButton button) override;
  void PointerMoved(TPoint client_point) override;
  void CaptureBegan(TPoint client_point) override;
  void CaptureEnded() override;

  void ScaleToScreen();
  void UpdateScrollBars();
  void SettleScrollBars() const;
  void LayOutScrollBars();

  std::string caption_;
  bool double_buffered_ = false;
  bool auto_scroll_ = true;
  int pixels_per_inch_ = 96;
  int text_height_ = 13;
  bool old_create_order_ = false;
  bool destroyed_ = false;
  // Set while the form itself moves or measures its controls: their changes
  // do not lay the scroll bars out again meanwhile.
  bool bars_held_ = false;
  mutable bool scroll_bars_owed_ = false;
  TControlScrollBar horz_scroll_bar_{TScrollBarKind::sbHorizontal};
  TControlScrollBar vert_scroll_bar_{TScrollBarKind::sbVertical};
  std::function<void()> close_handler_;
  TControl* capture_control_ = nullptr;
  std::weak_ptr<const void> capture_alive_;
  TPoint client_origin_;
  std::unique_ptr<FormWindow> window_;
};

}  // namespace platform
