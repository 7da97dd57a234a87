#pragma once

// Paints a surface's frames into shared-memory buffers at the surface's
// scale and commits them. Nothing but the program draws on a Wayland
// surface, so a repaint that would paint the frame already shown sends
// nothing.

#include <wayland-client.h>

#include <functional>
#include <memory>

#include "platform/ui/recording_canvas.h"
#include "platform/ui/wayland/freetype_font.h"
#include "platform/wayland/shm_buffer.h"
#include "platform/wayland/surface_scale.h"

namespace platform {

class SurfacePresenter {
 public:
  using Painter = std::function<void(TCanvas&)>;

  // `rescaled` runs when the surface's scale changes: its frame is to be
  // painted again.
  SurfacePresenter(wl_surface* surface, std::function<void()> rescaled);

  // Paints a frame of this logical size and commits it; false when it was
  // the frame shown already and nothing was sent.
  bool Present(int width, int height, const Painter& paint);
  // What the surface shows is gone (it was unmapped).
  void Forget() { presented_.reset(); }
  double Scale() const { return scale_.Scale(); }
  // The fonts at logical size, which the layout measures with.
  FreeTypeFontCache& Fonts() { return SharedFreeTypeFonts(1); }
  // Frames committed so far and the buffer of the last, for tests.
  int FramesSent() const { return frames_sent_; }
  const ShmBuffer* LastFrame() const { return last_frame_; }

 private:
  wl_surface* surface_;
  SurfaceScale scale_;
  ShmBufferPool pool_;
  std::unique_ptr<RecordingCanvas> presented_;
  int width_ = 0;
  int height_ = 0;
  double presented_scale_ = 0;
  int frames_sent_ = 0;
  const ShmBuffer* last_frame_ = nullptr;
};

}  // namespace platform
