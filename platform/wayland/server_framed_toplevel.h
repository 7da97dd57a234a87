/*
 * Holds a configure's values between the two events that deliver it, and owns the protocol objects
 * those events arrive on. The static callbacks find the object through their data pointer, which
 * is why it cannot be copied or moved. The surface and the listener are borrowed and must outlive
 * it.
 */
#pragma once

// A toplevel the compositor frames (xdg-decoration, server side): the
// program's own xdg-shell role, with no frame library loaded.

#include <cstdint>
#include <memory>
#include <optional>

#include "platform/wayland/toplevel.h"

struct xdg_surface;
struct zxdg_toplevel_decoration_v1;
struct wl_array;

namespace platform {

class ServerFramedToplevel : public Toplevel {
 public:
  ServerFramedToplevel(wl_surface* surface, ToplevelListener& listener);
  ~ServerFramedToplevel() override;

  void SetTitle(const std::string& title) override;
  void SetParent(const Toplevel& parent) override;
  void FixSize(ContentSize size) override;
  void Map() override;
  // The window's size follows from the buffer committed, and there is no frame of the program's
  // own to lay out again.
  void Resize(ContentSize) override {}
  bool Floating() const override { return floating_; }
  xdg_toplevel* Role() const override { return toplevel_.get(); }

 private:
  static void SurfaceConfigured(void* data, xdg_surface* surface, std::uint32_t serial);
  static void ToplevelConfigured(void* data, xdg_toplevel* toplevel, std::int32_t width,
                                 std::int32_t height, wl_array* states);
  static void ToplevelClosed(void* data, xdg_toplevel* toplevel);
  static void DecorationConfigured(void* data, zxdg_toplevel_decoration_v1* decoration,
                                   std::uint32_t mode);

  wl_surface* surface_;
  ToplevelListener& listener_;
  std::unique_ptr<xdg_surface, void (*)(xdg_surface*)> xdg_surface_;
  std::unique_ptr<xdg_toplevel, void (*)(xdg_toplevel*)> toplevel_;
  std::unique_ptr<zxdg_toplevel_decoration_v1, void (*)(zxdg_toplevel_decoration_v1*)> decoration_;
  std::optional<ContentSize> asked_;
  // Waits for the xdg_surface configure, so Floating() does not change halfway through a batch.
  bool pending_floating_ = true;
  bool floating_ = true;
};

}  // namespace platform
