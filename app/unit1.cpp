/*
 * Connects the form's mouse and timer events to the pulse code. Each label or timer handler picks
 * one label with its timer, and EnterPair, LeavePair or TickPair wraps the two in adapters for a
 * single pulse call. The adapters hold references and die with that call, so whatever is set
 * through them, such as a Tag, stays in the control itself. Both labels draw with the same screen
 * graphics object and pen, which FormCreate makes and FormDestroy frees.
 */
#include "app/unit1.h"

#include "app/free_and_nil.h"
#include "app/screen_drawing.h"
#include "platform/application.h"
#include "pulse/pulse.h"

TForm1* Form1 = nullptr;
platform::TGPGraphics* ScreenGraphics = nullptr;
platform::TGPPen* PulsePen = nullptr;

namespace {

class LabelView : public pulse::PulseLabel {
 public:
  explicit LabelView(platform::TLabel& label) : label_(label) {}
  int Left() const override { return label_.Left(); }
  int Top() const override { return label_.Top(); }
  int Width() const override { return label_.Width(); }
  int Height() const override { return label_.Height(); }
  std::int32_t Tag() const override { return label_.Tag(); }
  void SetTag(std::int32_t tag) override { label_.SetTag(tag); }

 private:
  platform::TLabel& label_;
};

class TimerView : public pulse::PulseTimer {
 public:
  explicit TimerView(platform::TTimer& timer) : timer_(timer) {}
  std::int32_t Tag() const override { return timer_.Tag(); }
  void SetTag(std::int32_t tag) override { timer_.SetTag(tag); }
  bool Enabled() const override { return timer_.Enabled(); }
  void SetEnabled(bool enabled) { timer_.SetEnabled(enabled); }

 private:
  platform::TTimer& timer_;
};

// The pulse's offsets were made for one frame: 4 pixels wide at the sides
// and 23 from its outer top edge to the client area. The position the pulse
// reads is that frame's corner, whatever frame the window manager draws, so
// the outlines surround the label on every desktop.
constexpr int kDesignedFrameLeft = 4;
constexpr int kDesignedFrameTop = 23;

// The window and the screen drawing objects, as the pulse asks for them.
class FormPulseHost : public pulse::PulseHost {
 public:
  explicit FormPulseHost(TForm1& form) : form_(form) {}
  void SetPenColor(pulse::ARGB color) override { app_drawing::SetPulseColor(PulsePen, color); }
  void RepaintWindow() override { form_.Repaint(); }
  // A client origin of (104, 223) is reported as (100, 200), even if the real frame is thicker or
  // absent.
  pulse::WindowPosition GetWindowPosition() override {
    const platform::TPoint client = form_.ClientOrigin();
    return {client.x - kDesignedFrameLeft, client.y - kDesignedFrameTop};
  }
  void DrawRectangle(float x, float y, float width, float height) override {
    app_drawing::DrawPulseRectangle(ScreenGraphics, PulsePen, x, y, width, height);
  }
  // Casts back to TimerView to reach SetEnabled. This holds because the timers handed to the pulse
  // come from PairView; another kind of PulseTimer here would be undefined behaviour.
  void SetTimerEnabled(pulse::PulseTimer& timer, bool enabled) override {
    static_cast<TimerView&>(timer).SetEnabled(enabled);
  }
  // Other handlers of this form can run inside this call, before the pulse function that asked for
  // it returns. They build their own views but share the pen, so its colour may differ afterwards.
  void ProcessPendingEvents() override { platform::Application->ProcessMessages(); }

 private:
  TForm1& form_;
};

// One label with its timer, seen through the views the pulse works on.
struct PairView {
  PairView(platform::TLabel& label, platform::TTimer& timer)
      : label_view(label), timer_view(timer) {}
  LabelView label_view;
  TimerView timer_view;
  // Must stay below the two views: members are initialised in declaration order, and the pair is
  // built from both.
  pulse::PulsePair pair{label_view, timer_view};
};

void EnterPair(TForm1& form, platform::TLabel& label, platform::TTimer& timer) {
  PairView view(label, timer);
  FormPulseHost host(form);
  pulse::PulseEnter(view.pair, host);
}

// Leaving hands over the pair alone, without the FormPulseHost through which the other two calls
// can repaint, draw and switch the timer.
void LeavePair(platform::TLabel& label, platform::TTimer& timer) {
  PairView view(label, timer);
  pulse::PulseLeave(view.pair);
}

void TickPair(TForm1& form, platform::TLabel& label, platform::TTimer& timer) {
  PairView view(label, timer);
  FormPulseHost host(form);
  pulse::PulseTick(view.pair, host);
}

}  // namespace

// Built on the first call and kept for the run. The compiler does not compare the strings with the
// members beside them, so a rename has to change both.
const platform::FormClassInfo<TForm1>& platform::FormClass<TForm1>::Info() {
  static const auto info = platform::FormClassInfo<TForm1>("TForm1", "TFORM1")
                               .Field("Label1", &TForm1::Label1)
                               .Field("Timer1", &TForm1::Timer1)
                               .Field("Label2", &TForm1::Label2)
                               .Field("Timer2", &TForm1::Timer2)
                               .Handler("Label1MouseEnter", &TForm1::Label1MouseEnter)
                               .Handler("Timer1Timer", &TForm1::Timer1Timer)
                               .Handler("FormCreate", &TForm1::FormCreate)
                               .Handler("Label1MouseLeave", &TForm1::Label1MouseLeave)
                               .Handler("FormDestroy", &TForm1::FormDestroy)
                               .Handler("Timer2Timer", &TForm1::Timer2Timer)
                               .Handler("Label2MouseEnter", &TForm1::Label2MouseEnter)
                               .Handler("Label2MouseLeave", &TForm1::Label2MouseLeave);
  return info;
}

void TForm1::Label1MouseEnter(platform::TObject*) {
  EnterPair(*this, *Label1, *Timer1);
}

void TForm1::Timer1Timer(platform::TObject*) {
  TickPair(*this, *Label1, *Timer1);
}

void TForm1::FormCreate(platform::TObject*) {
  SetDoubleBuffered(true);
  ScreenGraphics = app_drawing::CreateScreenGraphics();
  PulsePen = app_drawing::CreatePulsePen();
}

void TForm1::Label1MouseLeave(platform::TObject*) {
  LeavePair(*Label1, *Timer1);
}

// Leaves both globals null, so a later colour change or rectangle is skipped rather than reaching
// a freed object. Has to run before StopGraphics, which is why main destroys the forms first.
void TForm1::FormDestroy(platform::TObject*) {
  app_drawing::FreeAndNil(ScreenGraphics);
  app_drawing::FreeAndNil(PulsePen);
}

void TForm1::Timer2Timer(platform::TObject*) {
  TickPair(*this, *Label2, *Timer2);
}

void TForm1::Label2MouseEnter(platform::TObject*) {
  EnterPair(*this, *Label2, *Timer2);
}

void TForm1::Label2MouseLeave(platform::TObject*) {
  LeavePair(*Label2, *Timer2);
}
