#pragma once

// A form's window as the form sees it, whatever window system is behind it.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/core/geometry.h"
#include "platform/ui/font.h"

namespace platform {

class TCanvas;

enum class PointerButton {
  kLeft,
  kMiddle,
  kRight,
  kWheelUp,
  kWheelDown,
  kWheelLeft,
  kWheelRight,
  kOther
};

// What the window tells its form.
class FormWindowClient {
 public:
  // The outer frame on the screen (while minimised, the restored one).
  virtual void WindowBoundsChanged(const TRect& outer) = 0;
  // The client area's top-left corner on the screen (while minimised, the
  // restored one), whatever frame surrounds it.
  virtual void ClientOriginChanged(TPoint origin) = 0;
  virtual void ClientResized() = 0;
  // The user asked the window manager to close the window.
  virtual void CloseRequested() = 0;
  virtual void PaintClient(TCanvas& canvas) = 0;
  virtual void PointerPressed(PointerButton button, TPoint client_point) = 0;
  // Also raised for a button whose release went elsewhere (the window was
  // unmapped, another client took the pointer), once that is known.
  virtual void PointerReleased(PointerButton button) = 0;
  // The first held button went down at `client_point`; the mouse is captured
  // until CaptureEnded.
  virtual void CaptureBegan(TPoint client_point) = 0;
  virtual void CaptureEnded() = 0;
  virtual void PointerMoved(TPoint client_point) = 0;

 protected:
  ~FormWindowClient() = default;
};

class FormWindow {
 public:
  FormWindow() = default;
  FormWindow(const FormWindow&) = delete;
  FormWindow& operator=(const FormWindow&) = delete;
  virtual ~FormWindow() = default;

  // The first Show places the frame at the designed outer bounds.
  virtual void Show() = 0;
  virtual void Hide() = 0;
  virtual bool Shown() const = 0;
  virtual bool Minimized() const = 0;
  virtual void SetTitle(const std::string& title) = 0;
  // What the client area shows from the map until the first paint reaches it.
  virtual void SetUnpaintedColor(std::uint32_t rgb) = 0;
  // Outer bounds the program asks for.
  virtual void MoveResize(const TRect& outer) = 0;
  virtual int ClientWidth() const = 0;
  virtual int ClientHeight() const = 0;

  // Paints the whole client area now and hands it to the window system.
  virtual void Paint() = 0;
  virtual void Invalidate() = 0;
  // Paints done while the window was mapped.
  virtual int PaintCount() const = 0;
  virtual unsigned long Id() const = 0;

  // Advance of `text` and the font's line height, in pixels.
  virtual TPoint TextExtent(const TFont& font, const std::string& text) = 0;
  virtual std::string ServedFontFamily(const TFont& font) = 0;
  virtual int ScreenPixelsPerInch() = 0;

  // Where the pointer lies on the visible client area, as the window's own
  // crossing and motion events tell; nullopt when it is not there.
  virtual std::optional<TPoint> PointerPosition() = 0;
  // Whether a mouse button pressed on the window is still held: false once
  // the button is up, whether or not its release reached the window.
  virtual bool Captured() const = 0;
};

// A window for `client`, unmapped, with these outer bounds.
std::unique_ptr<FormWindow> CreateFormWindow(FormWindowClient& client, const TRect& outer);

}  // namespace platform
