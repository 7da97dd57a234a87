// Each pulse tick repaints the window once (twice on the last tick of a
// cycle), and the message loop checks the pointer at every idle step.

#include <benchmark/benchmark.h>

#include <chrono>

#include "platform/application.h"
#include "platform/core/embedded_resources.h"
#include "platform/core/event_loop.h"
#include "platform/ui/form.h"
#include "platform/ui/label.h"
#include "platform/x11/x_connection.h"
#include "tests/support/x_session.h"

namespace {

// The program's layout: 210 x 99 outer, two labels.
class TBenchForm : public platform::TForm {
 public:
  using TForm::TForm;
  platform::TLabel* Label1 = nullptr;
  platform::TLabel* Label2 = nullptr;
};

const platform::FormResourceRegistration kBenchForm("TBENCHFORM", R"(object BenchForm: TBenchForm
  Left = 545
  Top = 333
  Width = 210
  Height = 99
  Caption = 'BenchForm'
  Color = clBtnFace
  Font.Charset = DEFAULT_CHARSET
  Font.Color = clWindowText
  Font.Height = -11
  Font.Name = 'Tahoma'
  Font.Style = []
  PixelsPerInch = 96
  TextHeight = 13
  object Label1: TLabel
    Left = 112
    Top = 32
    Caption = 'Label1'
    Color = clBtnFace
    ParentColor = False
  end
  object Label2: TLabel
    Left = 32
    Top = 32
    Caption = 'Label2'
  end
end
)");

}  // namespace

template <>
struct platform::FormClass<TBenchForm> {
  static const platform::FormClassInfo<TBenchForm>& Info() {
    static const auto info = platform::FormClassInfo<TBenchForm>("TBenchForm", "TBENCHFORM")
                                 .Field("Label1", &TBenchForm::Label1)
                                 .Field("Label2", &TBenchForm::Label2);
    return info;
  }
};

namespace {

TBenchForm* g_form = nullptr;

// Until the window is up and painted.
void ShowForm() {
  platform::Application->CreateForm(g_form);
  g_form->SetDoubleBuffered(true);
  g_form->Show();
  platform::EventLoop& loop = platform::EventLoop::Instance();
  const auto waker = loop.StartTimer(std::chrono::milliseconds(5), [] {});
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (g_form->PaintCount() == 0 && std::chrono::steady_clock::now() < deadline) {
    if (!loop.DispatchOne())
      loop.WaitForMessage();
  }
  loop.StopTimer(waker);
}

// Waited for, so the time includes the server's filling, text and copy.
void BM_SynchronousRepaint(benchmark::State& state) {
  for (auto _ : state) {
    g_form->Repaint();
    XSync(platform::XDisplay(), False);
  }
}
BENCHMARK(BM_SynchronousRepaint);

// The idle step's question to the server: which control is under the pointer.
void BM_IdlePointerCheck(benchmark::State& state) {
  for (auto _ : state)
    platform::Application->Idle();
}
BENCHMARK(BM_IdlePointerCheck);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  testsupport::XSession session({.dpi = 96, .window_manager = true});
  session.ExportDisplay();
  ShowForm();
  if (g_form->PaintCount() == 0)
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  platform::Application->DestroyForms();
  platform::CloseXDisplay();
  return 0;
}
