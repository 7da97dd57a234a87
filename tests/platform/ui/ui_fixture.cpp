/*
 * Gives the UI tests a form with a recorded event history, a way to run the program's event loop
 * by hand, and measurements taken from the X server. A test shows the form through the
 * application, runs the loop until a condition holds, then compares what the form says with what
 * the test's own connection sees. The event loop, the application and the form's static hooks are
 * shared by the whole process, so the fixture's destructor puts them back before the next test.
 */
#include "tests/platform/ui/ui_fixture.h"

#include <X11/Xlib.h>

#include <string>

#include "platform/core/embedded_resources.h"
#include "platform/core/event_loop.h"
#include "platform/x11/x_connection.h"

namespace uitest {

std::string_view TestFormText() {
  // Looked up at the first call and kept. The resource must exist, since the result is
  // dereferenced at once.
  static const std::string_view text = *platform::FindFormResource("TTESTFORM");
  return text;
}

namespace {

platform::PaletteIcon DiagonalIcon() {
  platform::PaletteIcon icon;
  for (std::uint32_t i = 0; i < 16; ++i)
    icon.palette[i] = 0xFF000000u | (i * 0x111111u);
  for (int row = 0; row < icon.height; ++row) {
    std::string digits;
    for (int column = 0; column < icon.width; ++column) {
      // Each row is the one above shifted by one: row 3, column 14 gives 17 % 16, the digit 1.
      digits += "0123456789ABCDEF"[(row + column) % 16];
    }
    icon.rows.push_back(digits);
  }
  return icon;
}

const platform::IconResourceRegistration kMainIcon("MAINICON", DiagonalIcon());

}  // namespace

void TTestForm::FormCreate(platform::TObject*) {
  // Recorded before the hook runs, so a hook already finds its own event in the list.
  events.push_back("create");
  if (on_create)
    on_create(*this);
}

void TTestForm::FormDestroy(platform::TObject*) {
  events.push_back("destroy");
  if (on_destroy)
    on_destroy(*this);
}

void TTestForm::Timer1Timer(platform::TObject*) {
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
  // `done` is asked before the clock, so a condition that already holds succeeds without
  // dispatching anything, even with no time left.
  while (!(reached = done()) && std::chrono::steady_clock::now() < deadline) {
    if (loop.DispatchOne())
      continue;
    platform::Application->Idle();
    // Asked again because the idle step may have fulfilled it; otherwise the loop would go to
    // sleep first.
    if ((reached = done()))
      break;
    loop.WaitForMessage();
  }
  loop.StopTimer(waker);
  return reached;
}

void RunLoopFor(std::chrono::milliseconds duration) {
  const auto until = std::chrono::steady_clock::now() + duration;
  // The extra second lets the condition end the run rather than the timeout.
  RunLoopUntil([&] { return std::chrono::steady_clock::now() >= until; }, duration + 1s);
}

UiTest::UiTest(const testsupport::XSessionOptions& options) : session_(options) {
  session_.ExportDisplay();
}

UiTest::~UiTest() {
  // Forms go first, while the hooks are still set and the display is open. The session, a member,
  // outlives this body, so the program disconnects from a server that still runs.
  platform::Application->DestroyForms();
  TTestForm::on_create = nullptr;
  TTestForm::on_destroy = nullptr;
  platform::EventLoop::Instance().ClearQuit();
  platform::CloseXDisplay();
}

TTestForm* UiTest::ShowTestForm() {
  TTestForm* form = nullptr;
  platform::Application->CreateForm(form);
  form->Show();
  const bool framed = !session_.HasWindowManager() ||
                      testsupport::ReadCardinalProperty(session_.Connection(), form->WindowId(),
                                                        "_NET_FRAME_EXTENTS")
                              .size() == 4;
  // A failed check is recorded but the form is still returned, so callers always get the pointer.
  EXPECT_TRUE(framed);
  EXPECT_TRUE(RunLoopUntil([&] { return form->PaintCount() > 0; }));
  return form;
}

platform::FormClassInfo<TTestForm> TestFormClass(const std::string& resource) {
  return platform::FormClassInfo<TTestForm>("TTestForm", resource)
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
}

std::uint32_t UiTest::ScreenPixel(int x, int y) {
  return session_.Capture(x, y, 1, 1).At(x, y);
}

testsupport::ScreenRect UiTest::ClientOnScreen(const TTestForm& form) {
  return testsupport::ClientAreaOnScreen(session_.Connection(), form.WindowId());
}

testsupport::ScreenRect UiTest::FrameOf(const TTestForm& form) {
  Display* display = session_.Connection();
  ::Window current = form.WindowId();
  // Climbs from the form's window to the ancestor directly below the root. Without a window
  // manager that is the form's own window.
  while (true) {
    ::Window root = None, parent = None, *children = nullptr;
    unsigned count = 0;
    XQueryTree(display, current, &root, &parent, &children, &count);
    if (children != nullptr)
      XFree(children);
    if (parent == root)
      break;
    current = parent;
  }
  XWindowAttributes attributes{};
  XGetWindowAttributes(display, current, &attributes);
  // X leaves the border out of a window's width and height, so it is added on both sides: 100 wide
  // with a border of 1 makes 102.
  return {attributes.x, attributes.y, attributes.width + 2 * attributes.border_width,
          attributes.height + 2 * attributes.border_width};
}

bool UiTest::WaitForFrameAt(const TTestForm& form, int left, int top) {
  // Both sides must agree: the server may have moved the frame before the form has handled the
  // event that tells it so.
  return RunLoopUntil([&] {
    const auto frame = FrameOf(form);
    return frame.x == left && frame.y == top && form.Left() == left && form.Top() == top;
  });
}

void UiTest::PointAt(const TTestForm& form, int client_x, int client_y) {
  const auto client = ClientOnScreen(form);
  session_.MovePointer(client.x + client_x, client.y + client_y);
}

}  // namespace uitest

const platform::FormClassInfo<uitest::TTestForm>& platform::FormClass<uitest::TTestForm>::Info() {
  // Built at the first call, not during static initialisation, and shared by every later call.
  static const auto info = uitest::TestFormClass("TTESTFORM");
  return info;
}
