#pragma once

// The objects that draw the pulse onto the screen. Any of them may be
// missing (nullptr): when the drawing library did not start, or had no
// storage for it. The calls here then do nothing.

#include "platform/drawing/gdiplus_objects.h"
#include "pulse/argb.h"

namespace app_drawing {

using platform::TGPGraphics;
using platform::TGPPen;

// A graphics object over the whole screen.
TGPGraphics* CreateScreenGraphics();

// Opaque black, one pixel wide.
TGPPen* CreatePulsePen();

void SetPulseColor(TGPPen* pen, pulse::ARGB color);

// The outline of (x, y, width, height) in screen pixels, blended over what
// the screen shows.
void DrawPulseRectangle(TGPGraphics* graphics, const TGPPen* pen, float x, float y, float width,
                        float height);

}  // namespace app_drawing
