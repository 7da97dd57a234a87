/*
 * Starts and stops GDI+ for the whole process, keeping the startup token in a file-level variable
 * between the two calls.
 */
#include "app/graphics_library.h"

#include "platform/drawing/gdiplus_api.h"

namespace app_drawing {
namespace {

// A second start before the stop would overwrite the first token.
platform::ULONG_PTR g_token = 0;

}  // namespace

void StartGraphics() {
  const platform::GdiplusStartupInput input{.GdiplusVersion = 1,
                                            .DebugEventCallback = nullptr,
                                            .SuppressBackgroundThread = false,
                                            .SuppressExternalCodecs = false};
  platform::GdiplusStartup(&g_token, &input, nullptr);
}

void StopGraphics() {
  platform::GdiplusShutdown(g_token);
  g_token = 0;
}

}  // namespace app_drawing
