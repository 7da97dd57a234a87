#include "platform/drawing/screen_dc.h"

#include <unordered_map>

#include "platform/drawing/device_context.h"
#include "platform/drawing/screen_surface.h"

namespace platform {
namespace {

// The device contexts handed out and not yet released, each with the hold
// its caller has on it.
std::unordered_map<HDC, std::shared_ptr<ScreenDC>>& HandedOut() {
  static std::unordered_map<HDC, std::shared_ptr<ScreenDC>> handed_out;
  return handed_out;
}

}  // namespace

HDC GetDC(HWND window) {
  if (window != nullptr)
    return nullptr;
  return CreateSurfaceDC(CreateScreenSurface());
}

HDC CreateSurfaceDC(std::unique_ptr<DrawingSurface> surface) {
  if (!surface)
    return nullptr;
  auto dc = std::make_shared<ScreenDC>(std::move(surface));
  HandedOut().emplace(dc.get(), dc);
  return dc.get();
}

int ReleaseDC(HWND /*window*/, HDC dc) {
  return HandedOut().erase(dc) == 1 ? 1 : 0;
}

std::shared_ptr<ScreenDC> ShareDC(HDC dc) {
  const auto found = HandedOut().find(dc);
  return found == HandedOut().end() ? nullptr : found->second;
}

}  // namespace platform
