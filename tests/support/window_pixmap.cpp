/*
 * Writes two Composite requests straight into Xlib's request buffer to reach a window's off-screen
 * contents. The constructor checks the extension and its version, names the window's current
 * pixmap and confirms the name with a geometry query before owning it. If one of these steps
 * fails, the object stays empty, with size zero and no pixels.
 */
#include "tests/support/window_pixmap.h"

// Before Xlibint.h, whose min and max macros break the standard headers.
#include "tests/support/x_session.h"

#include <X11/Xlibint.h>
#include <X11/Xutil.h>
#include <X11/extensions/compositeproto.h>

#include "platform/x11/request_lock.h"

namespace testsupport {
namespace {

// Composite's own requests: the tests need only these two.
bool QueryVersion(Display* display, int opcode) {
  const platform::RequestLock lock(display);
  auto* request = static_cast<xCompositeQueryVersionReq*>(
      _XGetRequest(display, X_CompositeQueryVersion, sz_xCompositeQueryVersionReq));
  request->reqType = static_cast<CARD8>(opcode);
  request->compositeReqType = X_CompositeQueryVersion;
  request->majorVersion = 0;
  request->minorVersion = 4;
  xCompositeQueryVersionReply reply{};
  // The length argument counts the 4-byte units a reply has beyond the standard 32 bytes, here
  // none.
  const bool answered = _XReply(display, reinterpret_cast<xReply*>(&reply),
                                (sz_xCompositeQueryVersionReply - sz_xReply) >> 2, xTrue) != 0;
  // Naming a window's pixmap came with version 0.2, so 0.1 is refused while 0.4 and 1.0 pass.
  return answered && (reply.majorVersion > 0 || reply.minorVersion >= 2);
}

Pixmap NameWindowPixmap(Display* display, int opcode, ::Window window) {
  const platform::RequestLock lock(display);
  auto* request = static_cast<xCompositeNameWindowPixmapReq*>(
      _XGetRequest(display, X_CompositeNameWindowPixmap, sz_xCompositeNameWindowPixmapReq));
  request->reqType = static_cast<CARD8>(opcode);
  request->compositeReqType = X_CompositeNameWindowPixmap;
  request->window = static_cast<CARD32>(window);
  // The client chooses the id and the request has no reply, so a returned id does not yet prove
  // that the pixmap exists.
  const Pixmap pixmap = XAllocID(display);
  request->pixmap = static_cast<CARD32>(pixmap);
  return pixmap;
}

}  // namespace

WindowPixmap::WindowPixmap(Display* display, ::Window window) : display_(display) {
  int opcode = 0;
  int event_base = 0;
  int error_base = 0;
  if (!XQueryExtension(display, "Composite", &opcode, &event_base, &error_base) ||
      !QueryVersion(display, opcode))
    return;
  // A window that is gone, or not redirected, has no pixmap to name.
  const IgnoredXErrors ignored(display);
  const Pixmap named = NameWindowPixmap(display, opcode, window);
  ::Window root = 0;
  int x = 0;
  int y = 0;
  unsigned width = 0;
  unsigned height = 0;
  unsigned border = 0;
  unsigned depth = 0;
  // This round trip settles it: if naming failed, the server does not know the id and the query
  // fails.
  if (!XGetGeometry(display, named, &root, &x, &y, &width, &height, &border, &depth))
    return;
  // Ownership starts only here, since freeing an id the server never made would raise an error.
  pixmap_ = platform::UniquePixmap(display, named);
  width_ = static_cast<int>(width);
  height_ = static_cast<int>(height);
}

std::vector<std::uint32_t> WindowPixmap::Pixels() const {
  std::vector<std::uint32_t> pixels;
  if (!pixmap_)
    return pixels;
  // The size recorded at naming still holds, because a pixmap never changes size.
  XImage* image = XGetImage(display_, pixmap_.Get(), 0, 0, static_cast<unsigned>(width_),
                            static_cast<unsigned>(height_), AllPlanes, ZPixmap);
  if (image == nullptr)
    return pixels;
  pixels.reserve(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_));
  for (int y = 0; y < height_; ++y) {
    for (int x = 0; x < width_; ++x)
      pixels.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)));
  }
  XDestroyImage(image);
  return pixels;
}

}  // namespace testsupport
