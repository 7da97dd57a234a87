#pragma once

// The program's side of a test that draws on the whole screen: the graphics
// library started, and a graphics object on the screen and the pulse's pen,
// as the program holds them between ticks.

#include <chrono>
#include <cstdint>
#include <functional>

#include "app/screen_drawing.h"

namespace drawingtest {

class ProgramDrawing {
 public:
  ProgramDrawing();
  // Frees both, stops the library and closes the program's connection.
  ~ProgramDrawing();
  ProgramDrawing(const ProgramDrawing&) = delete;
  ProgramDrawing& operator=(const ProgramDrawing&) = delete;

  bool Ready() const { return graphics_ != nullptr && pen_ != nullptr; }
  // The pen's colour (straight ARGB), then the rectangle's outline.
  void Draw(std::uint32_t argb, float x, float y, float width, float height);

 private:
  platform::TGPGraphics* graphics_ = nullptr;
  platform::TGPPen* pen_ = nullptr;
};

// Whether `condition` comes true within `timeout`, looked at every
// `interval`. The program's message loop runs meanwhile, as it would between
// ticks; the compositing manager paints in its own time.
bool Settles(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(5),
             std::chrono::milliseconds interval = std::chrono::milliseconds(5));

}  // namespace drawingtest
