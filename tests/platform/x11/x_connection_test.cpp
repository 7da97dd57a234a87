#include <gtest/gtest.h>

#include "platform/x11/x_connection.h"

#include <X11/Xft/Xft.h>

#include "platform/x11/x_errors.h"
#include "tests/platform/x11/x_loop_fixture.h"

// libXrender's own list of the connections it has looked at, one record each,
// as its private header lays it out.
struct RenderConnectionRecord {
  RenderConnectionRecord* next;
  Display* display;
  XExtCodes* codes;
  void* info;
};
struct RenderConnectionRecords {
  RenderConnectionRecord* head;
  RenderConnectionRecord* most_recent;
  int count;
};
extern "C" RenderConnectionRecords XRenderExtensionInfo;

namespace coretest {
namespace {

bool RenderRemembers(Display* display) {
  for (auto* record = XRenderExtensionInfo.head; record != nullptr; record = record->next) {
    if (record->display == display)
      return true;
  }
  return false;
}

XftFont* OpenFont(Display* display) {
  return XftFontOpen(display, platform::XScreen(), XFT_FAMILY, XftTypeString, "Tahoma",
                     XFT_PIXEL_SIZE, XftTypeDouble, 11.0, nullptr);
}

// Measures a text, as the error box does to lay itself out, and closes the
// font again: Xft keeps it cached until the connection closes.
void MeasureText(Display* display) {
  XftFont* font = OpenFont(display);
  ASSERT_NE(font, nullptr);
  const char text[] = "Not enough timers available.";
  XGlyphInfo extents{};
  XftTextExtentsUtf8(display, font, reinterpret_cast<const FcChar8*>(text), sizeof text - 1,
                     &extents);
  EXPECT_GT(extents.xOff, 0);
  XftFontClose(display, font);
}

using XConnectionTest = XLoopTest;

// A connection freed leaves its address to the next one, which would take
// over a stale record, with opcodes read from freed memory.
TEST_F(XConnectionTest, ClosingAfterTextWasMeasuredLeavesNoRecordForTheNextConnection) {
  Display* first = platform::XDisplay();
  MeasureText(first);
  ASSERT_TRUE(RenderRemembers(first));  // the list is read as laid out
  platform::CloseXDisplay();
  EXPECT_FALSE(RenderRemembers(first));

  Display* second = platform::XDisplay();
  const auto errors_before = platform::XErrorCount();
  MeasureText(second);
  XSync(second, False);
  EXPECT_EQ(platform::XErrorCount(), errors_before);
}

}  // namespace
}  // namespace coretest
