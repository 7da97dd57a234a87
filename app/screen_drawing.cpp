/*
 * Makes the screen graphics object and the pen, and forwards colour changes and rectangles to
 * them, skipping the call when an object is null.
 */
#include "app/screen_drawing.h"

#include <new>

#include "platform/drawing/screen_dc.h"

namespace app_drawing {
namespace {

constexpr pulse::ARGB kOpaqueBlack = pulse::MakeColor(255, 0, 0, 0);

}  // namespace

TGPGraphics* CreateScreenGraphics() {
  // A null window asks for the device context of the whole screen, so drawing is not confined to
  // the form.
  const platform::HDC dc = platform::GetDC(nullptr);
  TGPGraphics* graphics = new (std::nothrow) TGPGraphics(dc);
  // The graphics object holds the device context for as long as it lives.
  platform::ReleaseDC(nullptr, dc);
  return graphics;
}

TGPPen* CreatePulsePen() {
  return new (std::nothrow) TGPPen(kOpaqueBlack, 1.0f);
}

void SetPulseColor(TGPPen* pen, pulse::ARGB color) {
  if (pen != nullptr)
    pen->SetColor(color);
}

void DrawPulseRectangle(TGPGraphics* graphics, const TGPPen* pen, float x, float y, float width,
                        float height) {
  if (graphics != nullptr && pen != nullptr)
    graphics->DrawRectangle(pen, x, y, width, height);
}

}  // namespace app_drawing
