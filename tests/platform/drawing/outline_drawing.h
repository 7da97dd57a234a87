#pragma once

// A test's side of drawing on the whole screen: the graphics library
// started, and a graphics object on the screen and a one-pixel pen, held
// between draws as a program holds them between ticks.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>

#include "platform/drawing/gdiplus_api.h"
#include "platform/drawing/gdiplus_objects.h"

namespace drawingtest {

class OutlineDrawing {
 public:
  OutlineDrawing();
  // Frees both, stops the library and closes the connection.
  ~OutlineDrawing();
  OutlineDrawing(const OutlineDrawing&) = delete;
  OutlineDrawing& operator=(const OutlineDrawing&) = delete;

  bool Ready() const { return graphics_ != nullptr && pen_ != nullptr; }
  // The pen's colour (straight ARGB), then the rectangle's outline.
  void Draw(std::uint32_t argb, float x, float y, float width, float height);

 private:
  platform::ULONG_PTR token_ = 0;
  std::unique_ptr<platform::TGPGraphics> graphics_;
  std::unique_ptr<platform::TGPPen> pen_;
};

// Whether `condition` comes true within `timeout`, looked at every
// `interval`. The message loop runs meanwhile, as it would between ticks;
// the compositing manager paints in its own time.
bool Settles(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(5),
             std::chrono::milliseconds interval = std::chrono::milliseconds(5));

}  // namespace drawingtest
