/*
 * Supplies the form that the UI tests show and the helpers that run the event loop for them. The
 * form's text is registered under a resource name, and the class info at the end ties that name,
 * and the object and handler names in the text, to members of TTestForm. ShowTestForm creates the
 * form from these and runs the loop until it has painted.
 */
#include "tests/platform_ui/ui_fixture.h"

#include <X11/Xlib.h>

#include "platform/event_loop.h"
#include "platform/resources.h"
#include "platform/x_connection.h"

namespace uitest {

// The object names and the handler names after each `On...` have to match the strings given in
// Info() below. Timer1 starts disabled, so a test has to enable it to get ticks.
const char kTestFormText[] = R"(object TestForm: TTestForm
  Left = 545
  Top = 333
  Width = 210
  Height = 99
  Caption = 'UiTestForm'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  OldCreateOrder = False
  OnCreate = FormCreate
  OnDestroy = FormDestroy
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 112
    Top = 32
    Width = 31
    Height = 13
    Caption = 'Label1'
    Color = clBtnFace
    ParentColor = False
    OnMouseEnter = Label1MouseEnter
    OnMouseLeave = Label1MouseLeave
  end
  object Label2: TLabel
    Left = 32
    Top = 32
    Width = 31
    Height = 13
    Caption = 'Label2'
    OnMouseEnter = Label2MouseEnter
    OnMouseLeave = Label2MouseLeave
  end
  object Timer1: TTimer
    Enabled = False
    Interval = 20
    OnTimer = Timer1Timer
  end
end
)";

namespace {
// Registers at program start, before any test runs. The text is constant data and is ready by
// then.
const platform::FormResourceRegistration kTestForm("TTESTFORM", kTestFormText);
}  // namespace

void TTestForm::Timer1Timer(platform::TObject*) {
  // Recorded before the callback, so on_tick already sees its own tick in `events`.
  events.push_back("tick");
  if (on_tick)
    on_tick();
}

bool RunLoopUntil(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
  platform::EventLoop& loop = platform::EventLoop::Instance();
  // Wakes the loop now and then, so that `done` is looked at while nothing happens.
  const auto waker = loop.StartTimer(5ms, [] {});
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool reached = false;
  // `done` is looked at before the clock, so a condition that already holds succeeds even with a
  // timeout of zero.
  while (!(reached = done()) && std::chrono::steady_clock::now() < deadline) {
    if (loop.DispatchOne())
      continue;
    platform::Application->Idle();
    // Idle work may itself fulfil the condition, so it is checked again before the loop goes to
    // sleep.
    if ((reached = done()))
      break;
    loop.WaitForMessage();
  }
  loop.StopTimer(waker);
  return reached;
}

void RunLoopFor(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  // The limit is a second longer than the duration, so normally the condition ends the wait: 200
  // ms gets a limit of 1200 ms.
  RunLoopUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration + 1s);
}

UiTest::UiTest(const testsupport::XSessionOptions& options) : session_(options) {
  session_.ExportDisplay();
}

UiTest::~UiTest() {
  // The forms go first, while their connection is still open. The session is a member and is
  // destroyed after this body, so the server outlives the connection.
  platform::Application->DestroyForms();
  platform::EventLoop::Instance().ClearQuit();
  platform::CloseXDisplay();
}

// The form stays with the Application, and the fixture's destructor destroys it, so callers must
// not delete it.
TTestForm* UiTest::ShowTestForm() {
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  form->Show();
  // The four extents are expected as soon as Show returns, before the loop has run. Without a
  // window manager there is no frame to check.
  const bool framed = !session_.HasWindowManager() ||
                      testsupport::ReadCardinalProperty(session_.Connection(), form->WindowId(),
                                                        "_NET_FRAME_EXTENTS")
                              .size() == 4;
  EXPECT_TRUE(framed);
  EXPECT_TRUE(RunLoopUntil([&] { return form->PaintCount() > 0; }));
  return form;
}

std::uint32_t UiTest::ScreenPixel(int x, int y) {
  // The capture is a single pixel, but At takes screen coordinates, not an offset into the
  // capture.
  return session_.Capture(x, y, 1, 1).At(x, y);
}

}  // namespace uitest

const platform::FormClassInfo<uitest::TTestForm>& platform::FormClass<uitest::TTestForm>::Info() {
  using uitest::TTestForm;
  // Built once, on the first call, and handed out by reference from then on.
  static const auto info = platform::FormClassInfo<TTestForm>("TTestForm", "TTESTFORM")
                               .Field("Label1", &TTestForm::Label1)
                               .Field("Label2", &TTestForm::Label2)
                               .Field("Timer1", &TTestForm::Timer1)
                               .Handler("Label1MouseEnter", &TTestForm::Label1MouseEnter)
                               .Handler("Label1MouseLeave", &TTestForm::Label1MouseLeave)
                               .Handler("Label2MouseEnter", &TTestForm::Label2MouseEnter)
                               .Handler("Label2MouseLeave", &TTestForm::Label2MouseLeave)
                               .Handler("Timer1Timer", &TTestForm::Timer1Timer)
                               .Handler("FormCreate", &TTestForm::FormCreate)
                               .Handler("FormDestroy", &TTestForm::FormDestroy);
  return info;
}
