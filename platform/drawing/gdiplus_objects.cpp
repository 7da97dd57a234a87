/*
 * Forwards each wrapper call to the flat drawing API and remembers failures. A constructor creates
 * the native handle and stores the resulting status; later calls pass theirs through Keep. The
 * wrappers' own storage comes from GdipAlloc, and a destructor that holds a handle checks that the
 * library still runs before giving it back.
 */
#include "platform/drawing/gdiplus_objects.h"
#include "platform/core/program_name.h"

#include <cstdio>
#include <cstdlib>

namespace platform {

void* TGdiplusBase::operator new(std::size_t size) {
  void* storage = GdipAlloc(size);
  if (storage == nullptr)
    throw std::bad_alloc();
  return storage;
}

void* TGdiplusBase::operator new(std::size_t size, const std::nothrow_t&) noexcept {
  return GdipAlloc(size);
}

void TGdiplusBase::operator delete(void* storage) noexcept {
  if (storage != nullptr)
    CheckLibraryRunning();
  GdipFree(storage);
}

// The language calls this form when a constructor throws after the nothrow new, so no finished
// wrapper is being destroyed.
void TGdiplusBase::operator delete(void* storage, const std::nothrow_t&) noexcept {
  GdipFree(storage);
}

void TGdiplusBase::CheckLibraryRunning() {
#ifndef NDEBUG
  if (!GdiplusRunning()) {
    std::fprintf(stderr, "%s: a graphics object was destroyed after GdiplusShutdown\n",
                 kProgramName);
    std::abort();
  }
#endif
}

// native_ is declared before last_status_, so its nullptr default is set before the create call
// writes the handle there.
TGPPen::TGPPen(ARGB color, REAL width)
    : last_status_(GdipCreatePen1(color, width, UnitWorld, &native_)) {}

TGPPen::~TGPPen() {
  if (native_ == nullptr)
    return;
  CheckLibraryRunning();
  GdipDeletePen(native_);
}

Status TGPPen::SetColor(ARGB color) noexcept {
  return Keep(GdipSetPenColor(native_, color));
}

Status TGPPen::GetColor(ARGB* color) const noexcept {
  return Keep(GdipGetPenColor(native_, color));
}

REAL TGPPen::GetWidth() const noexcept {
  REAL width = 0;
  Keep(GdipGetPenWidth(native_, &width));
  return width;
}

// last_status_ is mutable so that const getters can record a failure too.
Status TGPPen::Keep(Status status) const noexcept {
  if (status != Ok)
    last_status_ = status;
  return status;
}

TGPGraphics::TGPGraphics(HDC dc) : last_status_(GdipCreateFromHDC(dc, &native_)) {}

TGPGraphics::~TGPGraphics() {
  if (native_ == nullptr)
    return;
  CheckLibraryRunning();
  GdipDeleteGraphics(native_);
}

Status TGPGraphics::DrawRectangle(const TGPPen* pen, REAL x, REAL y, REAL width,
                                  REAL height) noexcept {
  GpPen* native_pen = pen == nullptr ? nullptr : pen->native_;
  return Keep(GdipDrawRectangle(native_, native_pen, x, y, width, height));
}

Status TGPGraphics::Keep(Status status) noexcept {
  if (status != Ok)
    last_status_ = status;
  return status;
}

}  // namespace platform
