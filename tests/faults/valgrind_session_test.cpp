// The program under valgrind's memcheck for a short pulse session: both
// labels pulse for a few cycles, then the window is closed. Memcheck exits
// with its own status on any error or leak outside the X and font libraries.

#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "tests/app/app_session.h"
#include "tests/faults/no_font.h"

namespace faults {
namespace {

using namespace std::chrono_literals;
using e2e::Point;
using e2e::Seen;

constexpr int kMemcheckFailed = 99;

std::string LogPath() {
  return "/tmp/hoverpulse-memcheck-" + std::to_string(getpid()) + ".log";
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

int Count(const std::vector<Seen>& sequence, Seen seen) {
  return static_cast<int>(std::count(sequence.begin(), sequence.end(), seen));
}

// Whether the area shows the same picture in five captures in a row, a tenth
// of a second apart: slow as the program is under memcheck, it has drawn
// what it draws, and nothing pulses there. Bounded so that the test's waits
// together stay within its ctest timeout.
bool WaitUntilStill(testsupport::XSession& session, const testsupport::ScreenRect& area) {
  std::vector<std::uint32_t> last;
  int same = 0;
  return testsupport::WaitUntil(
      [&] {
        auto now = session.Capture(area.x, area.y, area.width, area.height).pixels;
        same = now == last ? same + 1 : 0;
        last = std::move(now);
        return same >= 4;
      },
      20s, 100ms);
}

std::vector<std::string> UnderMemcheck(const std::string& log) {
  return {VALGRIND,
          "--tool=memcheck",
          "--error-exitcode=" + std::to_string(kMemcheckFailed),
          "--leak-check=full",
          "--show-leak-kinds=definite,indirect",
          "--errors-for-leak-kinds=definite,indirect",
          "--num-callers=40",
          "--suppressions=" VALGRIND_SUPPRESSIONS,
          "--log-file=" + log,
          e2e::ProgramPath()};
}

// The program ends within `bound` with `code`, having written `stderr_text`,
// and memcheck found no error; its report goes with every failure.
void ExpectCleanEnd(testsupport::ChildProcess& program, const std::string& log,
                    std::chrono::milliseconds bound, int code, const std::string& stderr_text) {
  const auto status = program.Wait(bound);
  const std::string report = ReadAll(log);
  unlink(log.c_str());
  ASSERT_TRUE(status) << "the program did not exit under valgrind";
  EXPECT_TRUE(status->exited) << "signal " << status->code;
  EXPECT_EQ(status->code, code) << report;
  EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
  EXPECT_EQ(program.Stderr(), stderr_text);
}

TEST(Memcheck, PulseSessionHasNoErrorsAndNoLeaks) {
  testsupport::XSession session;
  Display* display = session.Connection();
  const std::string log = LogPath();
  testsupport::ChildProcess program(UnderMemcheck(log), {{"DISPLAY", session.DisplayName()}});
  const auto window = testsupport::FindWindowByName(display, "Form1", 90s);
  ASSERT_TRUE(window) << "no window under valgrind\n" << ReadAll(log);

  // Framed by the window manager, and painted.
  ASSERT_TRUE(testsupport::WaitUntil(
      [&] {
        const auto extents =
            testsupport::ReadCardinalProperty(display, *window, "_NET_FRAME_EXTENTS");
        const auto painted =
            testsupport::ReadCardinalProperty(display, *window, "_HOVERPULSE_PAINTED");
        return extents.size() == 4 && extents[2] > 0 && painted == std::vector<long>{1};
      },
      60s));
  const auto client = testsupport::ClientAreaOnScreen(display, *window);
  ASSERT_TRUE(WaitUntilStill(session, client)) << "the client area never settled";
  const Point origin{client.x, client.y};
  auto move_to = [&](int x, int y) { session.MovePointer(client.x + x, client.y + y); };
  auto hover = [&](Point label) {
    move_to(label.x + e2e::kLabelWidth / 2, label.y + e2e::kLabelHeight / 2);
  };
  move_to(90, client.height - 8);
  e2e::PulseObserver label1(
      session, [origin] { return origin; }, e2e::Watch{e2e::kLabel1});
  e2e::PulseObserver label2(
      session, [origin] { return origin; }, e2e::Watch{e2e::kLabel2});
  ASSERT_TRUE(WaitUntilStill(session, client)) << "the client area never settled";
  label1.TakeReference();
  label2.TakeReference();

  hover(e2e::kLabel1);
  const auto first = e2e::Record({&label1}, 3s);
  hover(e2e::kLabel2);
  const auto both = e2e::Record({&label1, &label2}, 3s);
  // Slow as it is under memcheck, the pulse still plays.
  EXPECT_GE(Count(e2e::Sequence(first[0]), Seen::kStep1), 1) << e2e::Explain(first[0]);
  EXPECT_GE(Count(e2e::Sequence(both[1]), Seen::kStep1), 1) << e2e::Explain(both[1]);

  testsupport::SendDeleteWindow(display, *window);
  ExpectCleanEnd(program, log, testsupport::kExitBound, 0, "");
}

// The way out when the window cannot be shown for want of a font: the form
// goes before the graphics library stops, and nothing it holds is freed
// twice or after the library's own storage.
TEST(Memcheck, NoFontEndingHasNoErrorsAndNoLeaks) {
  testsupport::XSession session;
  const NoFontConfig fonts;
  const std::string log = LogPath();
  testsupport::ChildProcess program(
      UnderMemcheck(log), {{"DISPLAY", session.DisplayName()}, {"FONTCONFIG_FILE", fonts.Path()}});
  ExpectCleanEnd(program, log, 120s, 1, kNoFontMessage);
}

}  // namespace
}  // namespace faults
