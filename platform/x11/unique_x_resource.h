#pragma once

// Owning handles for server-side X resources.

#include <X11/Xlib.h>

#include <utility>

namespace platform {

// Frees one X resource with `Free` when it goes.
template <int (*Free)(Display*, XID)>
class UniqueXResource {
 public:
  UniqueXResource() = default;
  UniqueXResource(Display* display, XID id) : display_(display), id_(id) {}
  ~UniqueXResource() { Reset(); }
  UniqueXResource(UniqueXResource&& other) noexcept
      : display_(other.display_), id_(std::exchange(other.id_, None)) {}
  UniqueXResource& operator=(UniqueXResource&& other) noexcept {
    if (this != &other) {
      Reset();
      display_ = other.display_;
      id_ = std::exchange(other.id_, None);
    }
    return *this;
  }

  XID Get() const { return id_; }
  explicit operator bool() const { return id_ != None; }
  void Reset() {
    if (id_ != None)
      Free(display_, id_);
    id_ = None;
  }
  // Lets go of a resource that has gone already (a window destroyed by
  // another client, or with its parent).
  XID Release() { return std::exchange(id_, None); }

 private:
  Display* display_ = nullptr;
  XID id_ = None;
};

using UniqueWindow = UniqueXResource<XDestroyWindow>;
using UniquePixmap = UniqueXResource<XFreePixmap>;

// A graphics context; GCs are not XIDs, so they get their own handle.
class UniqueGC {
 public:
  // Our copies come from our own pixmaps, which are never obscured: asking
  // for no exposure events spares a NoExpose round through the queue per copy.
  UniqueGC(Display* display, Drawable drawable)
      : display_(display), gc_(Create(display, drawable)) {}
  ~UniqueGC() { XFreeGC(display_, gc_); }
  UniqueGC(const UniqueGC&) = delete;
  UniqueGC& operator=(const UniqueGC&) = delete;
  GC Get() const { return gc_; }

 private:
  static GC Create(Display* display, Drawable drawable) {
    XGCValues values{};
    values.graphics_exposures = False;
    return XCreateGC(display, drawable, GCGraphicsExposures, &values);
  }

  Display* display_;
  GC gc_;
};

}  // namespace platform
