/*
 * Stores each paint call as a value in one list and later makes the same calls, in the same order,
 * on another canvas. Clips are steps like the rest, so a replay nests them just as the recording
 * did.
 */
#include "platform/ui/recording_canvas.h"

namespace platform {
namespace {

// Joins several lambdas into one callable with an overload for each, which std::visit needs to
// choose by the step's type.
template <class... Handlers>
struct Overloaded : Handlers... {
  using Handlers::operator()...;
};
template <class... Handlers>
Overloaded(Handlers...) -> Overloaded<Handlers...>;

}  // namespace

void RecordingCanvas::FillRect(const TRect& rect, std::uint32_t rgb) {
  steps_.emplace_back(Fill{rect, rgb});
}

void RecordingCanvas::FrameRect(const TRect& rect, std::uint32_t rgb) {
  steps_.emplace_back(Frame{rect, rgb});
}

void RecordingCanvas::FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) {
  steps_.emplace_back(Polygon{points, rgb});
}

void RecordingCanvas::TextOut(int x, int y, const std::string& text, const TFont& font) {
  steps_.emplace_back(Text{x, y, text, font});
}

void RecordingCanvas::PushClip(const TRect& rect) {
  steps_.emplace_back(Clip{rect});
}

void RecordingCanvas::PopClip() {
  steps_.emplace_back(Unclip{});
}

void RecordingCanvas::ReplayOnto(TCanvas& canvas) const {
  // There is no catch-all handler: a new kind of Step fails to compile until it gets one here.
  const Overloaded replay{
      [&](const Fill& step) { canvas.FillRect(step.rect, step.rgb); },
      [&](const Frame& step) { canvas.FrameRect(step.rect, step.rgb); },
      [&](const Polygon& step) { canvas.FillPolygon(step.points, step.rgb); },
      [&](const Text& step) { canvas.TextOut(step.x, step.y, step.text, step.font); },
      [&](const Clip& step) { canvas.PushClip(step.rect); },
      [&](const Unclip&) { canvas.PopClip(); },
  };
  for (const Step& step : steps_)
    std::visit(replay, step);
}

}  // namespace platform
