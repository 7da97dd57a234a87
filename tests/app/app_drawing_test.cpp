// The program's glue to the drawing library: the pulse's pen, its colour,
// and freeing what it holds; none of which needs a display.

#include <gtest/gtest.h>

#include <new>

#include "app/free_and_nil.h"
#include "app/graphics_library.h"
#include "app/screen_drawing.h"
#include "platform/drawing/gdiplus_api.h"
#include "platform/drawing/gdiplus_objects.h"

namespace {

using platform::ARGB;
using platform::GdiplusRunning;
using platform::Ok;
using platform::TGPPen;

// Needs the library stopped on entry, so a test that starts it must stop it again; the zero block
// count shows the refused pen left no allocation behind.
TEST(AppDrawingTest, NoPulsePenCanBeMadeWhileTheLibraryIsStopped) {
  EXPECT_EQ(app_drawing::CreatePulsePen(), nullptr);
  EXPECT_EQ(platform::GdipAllocatedBlocks(), 0u);
}

TEST(AppDrawingTest, PulsePenIsOpaqueBlackOnePixelWide) {
  app_drawing::StartGraphics();
  TGPPen* pen = app_drawing::CreatePulsePen();
  ASSERT_NE(pen, nullptr);
  ARGB color = 0;
  EXPECT_EQ(pen->GetColor(&color), Ok);
  EXPECT_EQ(color, 0xFF000000u);
  EXPECT_EQ(pen->GetWidth(), 1.0f);
  // Alpha 0x15 is 21, the pulse's value after four ticks: 2 * 42.5 - 64.
  app_drawing::SetPulseColor(pen, 0x15000000);
  EXPECT_EQ(pen->GetColor(&color), Ok);
  EXPECT_EQ(color, 0x15000000u);
  app_drawing::SetPulseColor(nullptr, 0x15000000);
  // The pen is freed while the library is still running, before StopGraphics().
  app_drawing::FreeAndNil(pen);
  app_drawing::StopGraphics();
  EXPECT_FALSE(GdiplusRunning());
}

TEST(AppDrawingTest, FreeAndNilClearsTheReferenceBeforeDestroying) {
  struct Probe {
    Probe** reference;
    bool* cleared_first;
    // Reads the caller's own variable through its address, so it records whether that was already
    // null when destruction began; a destructor that never ran would leave the flag false and fail
    // too.
    ~Probe() { *cleared_first = *reference == nullptr; }
  };
  bool cleared_first = false;
  Probe* probe = nullptr;
  probe = new Probe{&probe, &cleared_first};
  app_drawing::FreeAndNil(probe);
  EXPECT_EQ(probe, nullptr);
  EXPECT_TRUE(cleared_first);

  Probe* none = nullptr;
  app_drawing::FreeAndNil(none);
  EXPECT_EQ(none, nullptr);
}

}  // namespace
