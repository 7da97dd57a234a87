/*
 * Declares the libdecor kind of toplevel, whose static callbacks find their object again through
 * the data pointer.
 */
#pragma once

// A toplevel whose frame libdecor's plugin draws, for compositors that draw
// none.

#include <libdecor.h>

#include <memory>

#include "platform/wayland/toplevel.h"

namespace platform {

class DecorToplevel : public Toplevel {
 public:
  DecorToplevel(wl_surface* surface, ToplevelListener& listener);

  void SetTitle(const std::string& title) override;
  void SetParent(const Toplevel& parent) override;
  void FixSize(ContentSize size) override;
  void Map() override;
  void Resize(ContentSize size) override;
  bool Floating() const override;
  xdg_toplevel* Role() const override;

 private:
  static void OnConfigure(libdecor_frame* frame, libdecor_configuration* configuration, void* data);
  static void OnClose(libdecor_frame* frame, void* data);
  static void OnCommit(libdecor_frame* frame, void* data);
  void Commit(ContentSize size, libdecor_configuration* configuration);

  // Borrowed: this class commits the surface but does not destroy it, and the listener too must
  // outlive the frame.
  wl_surface* surface_;
  ToplevelListener& listener_;
  std::unique_ptr<libdecor_frame, void (*)(libdecor_frame*)> frame_;
  // Turns true once the first configure has been answered; Resize does nothing before that.
  bool configured_ = false;
};

}  // namespace platform
