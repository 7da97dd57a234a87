#pragma once

// Wrapper classes over the flat drawing API. Each object keeps the status of
// its creation, replaced by that of any later call that fails; a call that
// succeeds leaves it, and destroying the object does not touch it. Like the
// flat calls, no method throws: every failure is a status. An object
// whose native handle could not be made still exists, and every call on it
// fails the same quiet way. Free of X types.

#include <cstddef>
#include <new>

#include "platform/drawing/gdiplus_api.h"

#pragma push_macro("Status")
#undef Status

namespace platform {

// Wrapper objects live in storage from GdipAlloc, so they can only be made
// with new while the library runs, and must be destroyed before it stops.
// Plain new throws std::bad_alloc when no storage is to be had; the nothrow
// form returns nullptr.
class TGdiplusBase {
 public:
  TGdiplusBase() = default;
  TGdiplusBase(const TGdiplusBase&) = delete;
  TGdiplusBase& operator=(const TGdiplusBase&) = delete;
  virtual ~TGdiplusBase() = default;

  static void* operator new(std::size_t size);
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* storage) noexcept;
  static void operator delete(void* storage, const std::nothrow_t&) noexcept;
  static void* operator new[](std::size_t size) = delete;
  static void operator delete[](void* storage) = delete;

 protected:
  // Destroying a wrapper after the library has stopped is a programming error:
  // a debug build stops here with a message, a release build carries on.
  static void CheckLibraryRunning();
};

class TGPPen : public TGdiplusBase {
 public:
  explicit TGPPen(ARGB color, REAL width = 1.0f);
  ~TGPPen() override;

  Status SetColor(ARGB color) noexcept;
  Status GetColor(ARGB* color) const noexcept;
  // The width it was made with; 0 when it has no native pen.
  REAL GetWidth() const noexcept;
  Status GetLastStatus() const noexcept { return last_status_; }

 private:
  friend class TGPGraphics;

  Status Keep(Status status) const noexcept;

  GpPen* native_ = nullptr;
  mutable Status last_status_;
};

class TGPGraphics : public TGdiplusBase {
 public:
  explicit TGPGraphics(HDC dc);
  ~TGPGraphics() override;

  Status DrawRectangle(const TGPPen* pen, REAL x, REAL y, REAL width, REAL height) noexcept;
  Status GetLastStatus() const noexcept { return last_status_; }

 private:
  Status Keep(Status status) noexcept;

  GpGraphics* native_ = nullptr;
  Status last_status_;
};

}  // namespace platform

#pragma pop_macro("Status")
