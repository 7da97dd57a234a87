#include "platform/drawing/wayland/pulse_subsurface.h"

#include <algorithm>

#include "platform/core/event_loop.h"
#include "platform/core/repaint_notice.h"
#include "platform/wayland/main_surface.h"
#include "platform/wayland/wayland_connection.h"

namespace platform {

PulseSubsurface::PulseSubsurface(wl_surface* parent)
    : parent_(parent),
      scale_(parent, [this] { DropParked(); }),
      clear_pool_(Wayland().Arena(), WL_SHM_FORMAT_ARGB8888),
      repaint_listener_(RepaintNotice::Subscribe([this] {
        if (shown_ != nullptr && !empty_call_.Pending())
          empty_call_ = EventLoop::Instance().Defer([this] { Empty(); });
      })),
      resize_listener_(SubscribeMainSurfaceResized([this] { DropParkedThatStickOut(); })) {}

PulseSubsurface::~PulseSubsurface() {
  repaint_listener_.Cancel();
  resize_listener_.Cancel();
  empty_call_ = {};
  // Only its own surfaces: the window may be gone.
  if (shown_ != nullptr)
    shown_->Clear(clear_pool_.Next(shown_->BufferWidth(), shown_->BufferHeight()));
}

bool PulseSubsurface::BlendBlocks(std::uint32_t argb, std::span<const PixelRect> blocks) {
  // A colour with no alpha blends to what lies below: no frame to show (the
  // fade's last outline is such).
  if (blocks.empty() || (argb >> 24) == 0)
    return true;
  // The window repainted since the last draw: what was shown is gone.
  if (empty_call_.Pending()) {
    empty_call_ = {};
    held_.clear();
  }
  held_.push_back({argb, {blocks.begin(), blocks.end()}});
  Show();
  return true;
}

PulsePlane& PulseSubsurface::PlaneForHeld() {
  const double scale = scale_.Scale();
  const auto found = std::find_if(planes_.begin(), planes_.end(),
                                  [&](const auto& plane) { return plane->Holds(held_, scale); });
  if (found != planes_.end()) {
    // Now the most recently shown.
    std::rotate(found, found + 1, planes_.end());
    return *planes_.back();
  }
  if (planes_.size() >= kMaxPlanes) {
    const auto oldest = std::find_if(planes_.begin(), planes_.end(),
                                     [&](const auto& plane) { return plane.get() != shown_; });
    planes_.erase(oldest);
  }
  planes_.push_back(std::make_unique<PulsePlane>(parent_, held_, scale));
  return *planes_.back();
}

void PulseSubsurface::Show() {
  PulsePlane& plane = PlaneForHeld();
  if (&plane == shown_)
    return;
  plane.Raise();
  if (shown_ != nullptr)
    Hide(*shown_);
  shown_ = &plane;
  // Where each plane lies, and which lies over the window, take effect
  // together with the parent's commit, which changes nothing else of it.
  wl_surface_commit(parent_);
  // A new plane's frame goes once it lies where it shows.
  if (plane.AttachOnce())
    ++buffers_attached_;
}

void PulseSubsurface::Hide(PulsePlane& plane) {
  if (plane.Scale() == scale_.Scale() && plane.FitsUnder(MainSurfaceSize())) {
    plane.Park();
    return;
  }
  plane.Clear(clear_pool_.Next(plane.BufferWidth(), plane.BufferHeight()));
  ++buffers_attached_;
  Drop(plane);
}

void PulseSubsurface::Empty() {
  if (shown_ == nullptr)
    return;
  PulsePlane& plane = *std::exchange(shown_, nullptr);
  held_.clear();
  Hide(plane);
  wl_surface_commit(parent_);
}

void PulseSubsurface::Drop(const PulsePlane& plane) {
  if (shown_ == &plane)
    shown_ = nullptr;
  std::erase_if(planes_, [&](const auto& kept) { return kept.get() == &plane; });
}

// A window made smaller no longer covers every plane parked under it.
void PulseSubsurface::DropParkedThatStickOut() {
  const ContentSize window = MainSurfaceSize();
  std::vector<PulsePlane*> sticking_out;
  for (const auto& plane : planes_) {
    if (plane->Parked() && !plane->FitsUnder(window))
      sticking_out.push_back(plane.get());
  }
  for (PulsePlane* plane : sticking_out) {
    plane->Clear(clear_pool_.Next(plane->BufferWidth(), plane->BufferHeight()));
    ++buffers_attached_;
    Drop(*plane);
  }
}

// Parked planes were drawn at the scale before; the one shown goes when it
// is hidden.
void PulseSubsurface::DropParked() {
  std::erase_if(planes_, [&](const auto& plane) { return plane.get() != shown_; });
}

}  // namespace platform
