// What a window compares to tell that a repaint changes nothing: a recording
// of what was painted, which paints the same again onto another canvas.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/ui/recording_canvas.h"

namespace {

using platform::RecordingCanvas;
using platform::TCanvas;
using platform::TFont;
using platform::TPoint;
using platform::TRect;

// Writes down every call it gets, arguments and all.
class LoggingCanvas : public TCanvas {
 public:
  void FillRect(const TRect& r, std::uint32_t rgb) override { Log("fill", r, rgb); }
  void FrameRect(const TRect& r, std::uint32_t rgb) override { Log("frame", r, rgb); }
  // The points are logged in order, so a reordered polygon gives a different entry.
  void FillPolygon(const std::vector<TPoint>& points, std::uint32_t rgb) override {
    std::string entry = "polygon";
    for (const TPoint& p : points)
      entry += " " + std::to_string(p.x) + "," + std::to_string(p.y);
    calls.push_back(entry + " " + std::to_string(rgb));
  }
  void TextOut(int x, int y, const std::string& text, const TFont& font) override {
    calls.push_back("text " + std::to_string(x) + "," + std::to_string(y) + " " + text + " " +
                    font.Name() + " " + std::to_string(font.Height()));
  }
  // A clip has no colour; the 0 only fills the argument of Log.
  void PushClip(const TRect& r) override { Log("clip", r, 0); }
  void PopClip() override { calls.push_back("unclip"); }

  std::vector<std::string> calls;

 private:
  void Log(const char* what, const TRect& r, std::uint32_t rgb) {
    calls.push_back(std::string(what) + " " + std::to_string(r.left) + "," + std::to_string(r.top) +
                    "," + std::to_string(r.right) + "," + std::to_string(r.bottom) + " " +
                    std::to_string(rgb));
  }
};

// Paints as a form with a clipped label does.
void PaintForm(TCanvas& canvas) {
  // Six calls, one for each method LoggingCanvas overrides, so a replay of this form exercises
  // each kind of step.
  canvas.FillRect({0, 0, 202, 72}, 0xF0F0F0);
  canvas.PushClip({112, 32, 143, 45});
  canvas.TextOut(112, 32, "Label1", TFont{});
  canvas.PopClip();
  canvas.FrameRect({1, 1, 20, 20}, 0x000000);
  canvas.FillPolygon({{0, 0}, {4, 0}, {2, 3}}, 0x123456);
}

TEST(RecordingCanvas, PaintsWhatItRecordedInTheSameOrder) {
  RecordingCanvas recording;
  PaintForm(recording);
  LoggingCanvas replayed;
  // PaintForm has returned by now and its text and fonts are gone, so the recording has to hold
  // its own copies of them.
  recording.ReplayOnto(replayed);
  LoggingCanvas direct;
  PaintForm(direct);
  EXPECT_EQ(replayed.calls, direct.calls);
  // Equal logs alone would also pass if both were empty; the count rules that out.
  EXPECT_EQ(replayed.calls.size(), 6u);
}

// Replaying without any recorded step must be allowed and must make no call.
TEST(RecordingCanvas, AnEmptyRecordingPaintsNothing) {
  RecordingCanvas recording;
  LoggingCanvas replayed;
  recording.ReplayOnto(replayed);
  EXPECT_TRUE(recording.Empty());
  EXPECT_TRUE(replayed.calls.empty());
}

struct ChangeCase {
  std::string name;
  std::function<void(TCanvas&)> paint;
};

// Each case paints the form with one thing changed; every such change must
// make the recordings differ, or a window would keep showing the old frame.
TEST(RecordingCanvas, EqualOnlyWhenEverythingPaintedIsTheSame) {
  TFont bold;
  // Despite its name, this font differs from the default by its height, not by its style.
  bold.SetHeight(-12);
  TFont other_colour;
  other_colour.SetColor(0x0000FF);
  const std::vector<ChangeCase> cases = {
      {"a fill elsewhere",
       [](TCanvas& c) {
         c.FillRect({0, 0, 202, 73}, 0xF0F0F0);
       }},
      {"a fill in another colour",
       [](TCanvas& c) {
         c.FillRect({0, 0, 202, 72}, 0xF0F0F1);
       }},
      {"a frame instead of a fill",
       [](TCanvas& c) {
         c.FrameRect({0, 0, 202, 72}, 0xF0F0F0);
       }},
      {"other text", [](TCanvas& c) { c.TextOut(112, 32, "Label2", TFont{}); }},
      {"text moved by a pixel", [](TCanvas& c) { c.TextOut(113, 32, "Label1", TFont{}); }},
      {"text in another size", [&](TCanvas& c) { c.TextOut(112, 32, "Label1", bold); }},
      {"text in another colour", [&](TCanvas& c) { c.TextOut(112, 32, "Label1", other_colour); }},
      {"another clip",
       [](TCanvas& c) {
         // The clip is left open, which is enough here because these recordings are compared and
         // not replayed.
         c.PushClip({112, 32, 144, 45});
       }},
      {"a polygon's point moved",
       [](TCanvas& c) {
         c.FillPolygon({{0, 0}, {4, 0}, {2, 4}}, 0);
       }},
  };
  RecordingCanvas reference;
  PaintForm(reference);
  RecordingCanvas same;
  PaintForm(same);
  // The two recordings come from separate runs with separate font objects, so equality has to go
  // by value, not by identity.
  EXPECT_TRUE(reference == same);
  // Each change is added to the form's own calls, once after them and once before them. The first
  // recording begins just like the reference and differs only at its end; the second differs from
  // its first step.
  for (const auto& [name, paint] : cases) {
    RecordingCanvas changed;
    PaintForm(changed);
    paint(changed);
    EXPECT_FALSE(reference == changed) << name << ", painted last";
    RecordingCanvas instead;
    paint(instead);
    PaintForm(instead);
    EXPECT_FALSE(reference == instead) << name << ", painted first";
  }
}

TEST(RecordingCanvas, TheSameStepsInAnotherOrderDiffer) {
  // Both recordings hold the same two steps, but the picture differs: a fill painted last covers
  // the text. A comparison that ignored order would miss this.
  RecordingCanvas text_over_fill;
  text_over_fill.FillRect({0, 0, 10, 10}, 0xFFFFFF);
  text_over_fill.TextOut(0, 0, "A", TFont{});
  RecordingCanvas fill_over_text;
  fill_over_text.TextOut(0, 0, "A", TFont{});
  fill_over_text.FillRect({0, 0, 10, 10}, 0xFFFFFF);
  EXPECT_FALSE(text_over_fill == fill_over_text);
}

}  // namespace
