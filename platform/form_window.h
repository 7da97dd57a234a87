#pragma once

// The X side of a form: its top-level window, the back buffer it paints
// through, and what the window manager tells it about the frame. Internal to
// platform/.

#include <X11/Xlib.h>

#include <memory>
#include <string>

#include "platform/canvas.h"
#include "platform/geometry.h"
#include "platform/wm_properties.h"
#include "platform/x_resources.h"
#include "platform/xft_font.h"

namespace platform {

class TControl;
class TForm;

class FormWindow {
 public:
  // Creates the window, unmapped, with the form's current bounds.
  explicit FormWindow(TForm& form);
  ~FormWindow();
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;

  ::Window Handle() const { return window_.Get(); }
  FontCache& Fonts() { return fonts_; }

  // The first Show places the frame at the designed outer bounds.
  void Show();
  void Hide();
  bool Shown() const { return shown_; }
  bool Minimized() const { return minimized_; }
  void SetTitle(const std::string& title);
  // Outer bounds the program asks for.
  void MoveResize(const TRect& outer);
  int ClientWidth() const { return client_width_; }
  int ClientHeight() const { return client_height_; }

  void Paint();
  void Invalidate();
  // Paints done while the window was mapped.
  int PaintCount() const { return paint_count_; }

  TControl* ControlAtPointer();
  bool Captured() const { return held_buttons_ != 0; }

 private:
  void HandleEvent(XEvent& event);
  void OnConfigure(const XConfigureEvent& event);
  void OnProperty(const XPropertyEvent& event);
  void OnButtonPress(const XButtonEvent& event);
  void OnButtonRelease(const XButtonEvent& event);
  void OnMotion(const XMotionEvent& event);
  void OnClientMessage(const XClientMessageEvent& event);

  void SetIconFromResources();
  void WaitForFrameExtents();
  // Sizes the client so that the frame has the designed outer size.
  void ApplyDesignedGeometry();
  void RefreshPosition();
  void ReportOuterBounds();
  void EnsureBackBuffer();
  void MarkPainted();

  TForm& form_;
  Display* display_;
  Visual* visual_;
  Colormap colormap_;
  int depth_;
  UniqueWindow window_;
  ::Window top_level_;
  UniqueGC copy_gc_;
  UniquePixmap back_buffer_;
  int buffer_width_ = 0;
  int buffer_height_ = 0;
  std::unique_ptr<TCanvas> canvas_;
  FontCache fonts_;

  TRect designed_;
  FrameExtents extents_;
  bool geometry_applied_ = false;
  int client_x_ = 0;
  int client_y_ = 0;
  int client_width_ = 1;
  int client_height_ = 1;
  bool shown_ = false;
  bool mapped_ = false;
  bool minimized_ = false;
  bool invalid_ = false;
  int paint_count_ = 0;
  unsigned held_buttons_ = 0;
};

}  // namespace platform
