#pragma once

// The flat drawing API: start-up and shut-down, graphics objects over a
// device context, pens, rectangle outlines and the library's allocator.
// Every call made while the library is not running fails with
// GdiplusNotInitialized. No call throws: a failure underneath, the surface's
// or the storage's, comes back as the call's status. Free of X types.

#include <cstddef>
#include <cstdint>

#include "platform/drawing/screen_dc.h"

// Xlib defines Status as a macro; it must not rename the type here, whichever
// header comes first.
#pragma push_macro("Status")
#undef Status

namespace platform {

// 0xAARRGGBB, alpha 255 opaque; the same type as pulse::ARGB.
using ARGB = std::uint32_t;
using REAL = float;
using ULONG_PTR = std::uintptr_t;

enum Status {
  Ok,
  GenericError,
  InvalidParameter,
  OutOfMemory,
  ObjectBusy,
  InsufficientBuffer,
  NotImplemented,
  Win32Error,
  WrongState,
  Aborted,
  FileNotFound,
  ValueOverflow,
  AccessDenied,
  UnknownImageFormat,
  FontFamilyNotFound,
  FontStyleNotFound,
  NotTrueTypeFont,
  UnsupportedGdiplusVersion,
  GdiplusNotInitialized,
  PropertyNotFound,
  PropertyNotSupported,
};

// Fixed to int, so that any value a caller passes is one the library can
// look at and refuse.
enum GpUnit : int {
  UnitWorld,
  UnitDisplay,
  UnitPixel,
  UnitPoint,
  UnitInch,
  UnitDocument,
  UnitMillimeter,
};

enum DebugEventLevel { DebugEventLevelFatal, DebugEventLevelWarning };
using DebugEventProc = void (*)(DebugEventLevel level, const char* message);

struct GdiplusStartupInput {
  std::uint32_t GdiplusVersion = 1;
  DebugEventProc DebugEventCallback = nullptr;
  bool SuppressBackgroundThread = false;
  bool SuppressExternalCodecs = false;
};

// The library runs no background thread; the hooks are there for callers
// that suppress it and want to drive it themselves, and do nothing.
using NotificationHookProc = Status (*)(ULONG_PTR* token);
using NotificationUnhookProc = void (*)(ULONG_PTR token);
struct GdiplusStartupOutput {
  NotificationHookProc NotificationHook = nullptr;
  NotificationUnhookProc NotificationUnhook = nullptr;
};

struct GpGraphics;
struct GpPen;

// Each successful start-up yields its own token; the library runs until every
// token has been given back. The last shut-down also destroys the graphics
// objects and pens still alive, whose handles are dead from then on.
// `output` may be null unless the background thread is suppressed.
Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output) noexcept;
void GdiplusShutdown(ULONG_PTR token);

// The graphics object keeps its own hold on `dc`; the caller may release it.
Status GdipCreateFromHDC(HDC dc, GpGraphics** graphics) noexcept;
Status GdipDeleteGraphics(GpGraphics* graphics) noexcept;

// Every width draws one pixel wide; the width and unit are kept as given.
Status GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) noexcept;
Status GdipSetPenColor(GpPen* pen, ARGB color) noexcept;
Status GdipGetPenColor(GpPen* pen, ARGB* color) noexcept;
Status GdipGetPenWidth(GpPen* pen, REAL* width) noexcept;
Status GdipDeletePen(GpPen* pen) noexcept;

// The outline of (x, y, width, height), blended source-over; see
// RectangleOutline for which pixels it covers.
Status GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width,
                         REAL height) noexcept;

// Storage for the wrapper objects. Null while the library is not running or
// when memory runs out. GdipFree takes null, and takes blocks back even after
// shut-down, so nothing leaks.
void* GdipAlloc(std::size_t size);
void GdipFree(void* block);
// Blocks handed out by GdipAlloc and not yet freed.
std::size_t GdipAllocatedBlocks();

// Whether some start-up has not been shut down yet.
bool GdiplusRunning();

}  // namespace platform

#pragma pop_macro("Status")
