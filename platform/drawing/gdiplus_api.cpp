/*
 * Offers a GDI+ style flat API on top of the program's own drawing surfaces: a caller starts the
 * library, wraps a device context in a graphics, creates a pen and draws rectangle outlines. One
 * Library object holds the startup tokens, the live graphics and pens, and a count of allocated
 * blocks. Graphics and pens are looked up by address before use, and an address not on record
 * gives InvalidParameter. Calls on them go through WhileRunning(), which refuses them while no
 * token is held. The last shutdown destroys the graphics and pens that remain.
 */
#include "platform/drawing/gdiplus_api.h"

#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <set>
#include <unordered_map>

#include "platform/drawing/device_context.h"
#include "platform/drawing/rectangle_outline.h"

namespace platform {

struct GpGraphics {
  // Keeps the ScreenDC and its surface alive as long as this graphics exists, whoever else lets
  // go.
  std::shared_ptr<ScreenDC> dc;
};

struct GpPen {
  ARGB color = 0;
  REAL width = 1;
  GpUnit unit = UnitWorld;
};

namespace {

// Owns every native object, so that a handle can be checked before it is
// used and the last shut-down can take back whatever is left.
struct Library {
  std::set<ULONG_PTR> tokens;
  // Counts up from 0, so the first token is 1 and one that was shut down is not reissued.
  ULONG_PTR last_token = 0;
  std::unordered_map<const GpGraphics*, std::unique_ptr<GpGraphics>> graphics;
  std::unordered_map<const GpPen*, std::unique_ptr<GpPen>> pens;
  std::size_t blocks = 0;
};

Library& State() {
  static Library library;
  return library;
}

template <class T>
T* Adopt(std::unordered_map<const T*, std::unique_ptr<T>>& objects, std::unique_ptr<T> object) {
  T* raw = object.get();
  // If emplace throws, the unique_ptr still frees the object and Reporting() turns the exception
  // into a status.
  objects.emplace(raw, std::move(object));
  return raw;
}

template <class T>
bool Known(const std::unordered_map<const T*, std::unique_ptr<T>>& objects, const T* object) {
  // Compares the address alone, so an unknown pointer is not dereferenced.
  return object != nullptr && objects.contains(object);
}

Status HookBackgroundThread(ULONG_PTR* token) {
  if (token == nullptr)
    return InvalidParameter;
  *token = 0;
  return Ok;
}

void UnhookBackgroundThread(ULONG_PTR /*token*/) {}

bool ValidWidth(REAL width) {
  // Refuses NaN, infinities and negative widths; zero passes.
  return std::isfinite(width) && width >= 0;
}

bool ValidUnit(GpUnit unit) {
  return unit >= UnitWorld && unit <= UnitMillimeter;
}

// The library reports failures only as statuses: whatever a surface or the
// storage throws ends the call with a status and goes no further, so a
// caller's code after the call still runs.
template <class Call>
Status Reporting(Call&& call) noexcept {
  try {
    return call();
  } catch (const std::bad_alloc&) {
    return OutOfMemory;
  } catch (...) {
    return GenericError;
  }
}

// A call on the running library; refused while it is stopped.
template <class Call>
Status WhileRunning(Call&& call) noexcept {
  return Reporting([&] { return GdiplusRunning() ? call() : GdiplusNotInitialized; });
}

}  // namespace

bool GdiplusRunning() {
  return !State().tokens.empty();
}

Status GdiplusStartup(ULONG_PTR* token, const GdiplusStartupInput* input,
                      GdiplusStartupOutput* output) noexcept {
  return Reporting([&] {
    if (token == nullptr || input == nullptr)
      return InvalidParameter;
    if (input->GdiplusVersion != 1)
      return UnsupportedGdiplusVersion;
    // Without the background thread the caller has to use the hooks, so it must supply a place to
    // put them.
    if (input->SuppressBackgroundThread && output == nullptr)
      return InvalidParameter;
    if (output != nullptr) {
      output->NotificationHook = HookBackgroundThread;
      output->NotificationUnhook = UnhookBackgroundThread;
    }
    Library& library = State();
    *token = ++library.last_token;
    library.tokens.insert(*token);
    return Ok;
  });
}

void GdiplusShutdown(ULONG_PTR token) {
  Library& library = State();
  // An unknown or already ended token erases nothing and returns here. After two startups, the
  // first shutdown also stops here and the second goes on to clear.
  if (library.tokens.erase(token) == 0 || !library.tokens.empty())
    return;
  // Destroying the graphics drops their holds on device contexts. Blocks from GdipAlloc are not
  // touched and stay counted.
  library.graphics.clear();
  library.pens.clear();
}

Status GdipCreateFromHDC(HDC dc, GpGraphics** graphics) noexcept {
  return WhileRunning([&] {
    if (graphics == nullptr)
      return InvalidParameter;
    *graphics = nullptr;
    std::shared_ptr<ScreenDC> shared = ShareDC(dc);
    if (!shared)
      return InvalidParameter;
    *graphics =
        Adopt(State().graphics, std::make_unique<GpGraphics>(GpGraphics{std::move(shared)}));
    return Ok;
  });
}

Status GdipDeleteGraphics(GpGraphics* graphics) noexcept {
  // erase() returns 0 for a null or unknown address, so no separate check is needed.
  return WhileRunning(
      [&] { return State().graphics.erase(graphics) == 1 ? Ok : InvalidParameter; });
}

Status GdipCreatePen1(ARGB color, REAL width, GpUnit unit, GpPen** pen) noexcept {
  return WhileRunning([&] {
    if (pen == nullptr)
      return InvalidParameter;
    *pen = nullptr;
    // The output is already null at this point, so a refused call leaves no old handle in it.
    if (!ValidWidth(width) || !ValidUnit(unit))
      return InvalidParameter;
    *pen = Adopt(State().pens, std::make_unique<GpPen>(GpPen{color, width, unit}));
    return Ok;
  });
}

Status GdipSetPenColor(GpPen* pen, ARGB color) noexcept {
  return WhileRunning([&] {
    if (!Known(State().pens, pen))
      return InvalidParameter;
    pen->color = color;
    return Ok;
  });
}

Status GdipGetPenColor(GpPen* pen, ARGB* color) noexcept {
  return WhileRunning([&] {
    if (!Known(State().pens, pen) || color == nullptr)
      return InvalidParameter;
    *color = pen->color;
    return Ok;
  });
}

Status GdipGetPenWidth(GpPen* pen, REAL* width) noexcept {
  return WhileRunning([&] {
    if (!Known(State().pens, pen) || width == nullptr)
      return InvalidParameter;
    *width = pen->width;
    return Ok;
  });
}

Status GdipDeletePen(GpPen* pen) noexcept {
  return WhileRunning([&] { return State().pens.erase(pen) == 1 ? Ok : InvalidParameter; });
}

Status GdipDrawRectangle(GpGraphics* graphics, GpPen* pen, REAL x, REAL y, REAL width,
                         REAL height) noexcept {
  return WhileRunning([&] {
    if (!Known(State().graphics, graphics) || !Known(State().pens, pen))
      return InvalidParameter;
    if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(width) || !std::isfinite(height)) {
      return InvalidParameter;
    }
    const RectangleOutline outline(x, y, width, height);
    // An outline without blocks counts as success, and the surface is not called.
    if (outline.Blocks().empty())
      return Ok;
    // Only the pen's colour reaches the surface; its width and unit play no part in the outline.
    return graphics->dc->surface->BlendBlocks(pen->color, outline.Blocks()) ? Ok : GenericError;
  });
}

void* GdipAlloc(std::size_t size) {
  if (!GdiplusRunning())
    return nullptr;
  // malloc(0) may return null, which would look like a failure, so a zero size asks for one byte.
  void* block = std::malloc(size == 0 ? 1 : size);
  if (block != nullptr)
    ++State().blocks;
  return block;
}

void GdipFree(void* block) {
  // Null must not lower the count. There is no running check, so a block can still be given back
  // after shutdown.
  if (block == nullptr)
    return;
  std::free(block);
  --State().blocks;
}

std::size_t GdipAllocatedBlocks() {
  return State().blocks;
}

}  // namespace platform
