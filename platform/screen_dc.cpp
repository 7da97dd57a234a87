#include "platform/screen_dc.h"

#include <unordered_map>

#include "platform/root_picture_surface.h"
#include "platform/screen_dc_impl.h"
#include "platform/screen_overlay.h"
#include "platform/x_connection.h"

namespace platform {
namespace {

// The whole screen: the overlay while a compositing manager runs, the root
// window otherwise, chosen afresh for every draw.
class ScreenSurface : public DrawingSurface {
 public:
  ScreenSurface(std::unique_ptr<RootPictureSurface> root, std::shared_ptr<ScreenOverlay> overlay)
      : root_(std::move(root)), overlay_(std::move(overlay)) {}

  bool BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) override {
    if (overlay_->Composited() && overlay_->Blend(argb, blocks))
      return true;
    return root_->BlendBlocks(argb, blocks);
  }

 private:
  std::unique_ptr<RootPictureSurface> root_;
  std::shared_ptr<ScreenOverlay> overlay_;
};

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
  std::unique_ptr<RootPictureSurface> root = RootPictureSurface::Create(XDisplay(), XRoot());
  if (!root)
    return nullptr;
  auto dc = std::make_shared<ScreenDC>(
      std::make_unique<ScreenSurface>(std::move(root), ScreenOverlay::Shared()));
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

void ScreenOverlayWindowRepainted() {
  if (const std::shared_ptr<ScreenOverlay> overlay = ScreenOverlay::Existing())
    overlay->WindowRepainted();
}

}  // namespace platform
