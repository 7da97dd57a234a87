/*
 * Wraps a libdecor frame around a surface and passes its events to a listener. A configure asks
 * the listener for a content size, commits that size as the answer, and then tells the listener it
 * is done. Resizes started by the program take the same commit path, but only after the first
 * configure.
 */
#include "platform/wayland/decor_toplevel.h"

#include "platform/core/event_loop.h"
#include "platform/core/program_name.h"
#include "platform/wayland/window_frames.h"

namespace platform {

DecorToplevel::DecorToplevel(wl_surface* surface, ToplevelListener& listener)
    : surface_(surface), listener_(listener), frame_(nullptr, libdecor_frame_unref) {
  // libdecor's reserved slots stay empty.
  static libdecor_frame_interface handlers = [] {
    libdecor_frame_interface made{};
    made.configure = OnConfigure;
    made.close = OnClose;
    made.commit = OnCommit;
    made.dismiss_popup = [](libdecor_frame*, const char*, void*) {};
    return made;
  }();
  // libdecor keeps the pointers to the handlers and to this object, so the handlers are static and
  // the object must stay at its address while the frame lives.
  frame_.reset(libdecor_decorate(WindowFrames(), surface, &handlers, this));
  libdecor_frame_set_app_id(frame_.get(), kProgramName);
}

void DecorToplevel::SetTitle(const std::string& title) {
  libdecor_frame_set_title(frame_.get(), title.c_str());
}

void DecorToplevel::SetParent(const Toplevel& parent) {
  // A parent of another toplevel kind has no libdecor frame, so it is ignored.
  if (const auto* framed = dynamic_cast<const DecorToplevel*>(&parent))
    libdecor_frame_set_parent(frame_.get(), framed->frame_.get());
}

// Equal minimum and maximum pin the size; moving and closing stay allowed.
void DecorToplevel::FixSize(ContentSize size) {
  libdecor_frame_set_min_content_size(frame_.get(), size.width, size.height);
  libdecor_frame_set_max_content_size(frame_.get(), size.width, size.height);
  libdecor_frame_unset_capabilities(
      frame_.get(),
      static_cast<libdecor_capabilities>(LIBDECOR_ACTION_RESIZE | LIBDECOR_ACTION_FULLSCREEN |
                                         LIBDECOR_ACTION_MINIMIZE));
}

void DecorToplevel::Map() {
  libdecor_frame_map(frame_.get());
}

void DecorToplevel::Resize(ContentSize size) {
  // A maximized or tiled window keeps the size the compositor gave it, so the request is dropped.
  // The null configuration marks a commit that answers no configure.
  if (configured_ && Floating())
    Commit(size, nullptr);
}

bool DecorToplevel::Floating() const {
  return libdecor_frame_is_floating(frame_.get());
}

xdg_toplevel* DecorToplevel::Role() const {
  return libdecor_frame_get_xdg_toplevel(frame_.get());
}

void DecorToplevel::OnConfigure(libdecor_frame* frame, libdecor_configuration* configuration,
                                void* data) {
  auto* toplevel = static_cast<DecorToplevel*>(data);
  // Left empty when the compositor names no usable size, which leaves the choice to the listener.
  std::optional<ContentSize> asked;
  int width = 0;
  int height = 0;
  if (libdecor_configuration_get_content_size(configuration, frame, &width, &height) && width > 0 &&
      height > 0)
    asked = ContentSize{width, height};
  // Answered even when the program's handling fails: the error goes to the
  // loop's handler, never out through libdecor.
  ContentSize size{};
  EventLoop::Instance().Invoke([&] { size = toplevel->listener_.Configure(asked); });
  toplevel->Commit(size, configuration);
  // Set only after the commit, so a Resize from within the first Configure does nothing, while one
  // from Configured can go through.
  toplevel->configured_ = true;
  EventLoop::Instance().Invoke([toplevel] { toplevel->listener_.Configured(); });
}

void DecorToplevel::OnClose(libdecor_frame*, void* data) {
  auto* toplevel = static_cast<DecorToplevel*>(data);
  EventLoop::Instance().Invoke([toplevel] { toplevel->listener_.CloseRequested(); });
}

// libdecor asks for this when its decorations need the main surface committed to appear.
void DecorToplevel::OnCommit(libdecor_frame*, void* data) {
  wl_surface_commit(static_cast<DecorToplevel*>(data)->surface_);
}

void DecorToplevel::Commit(ContentSize size, libdecor_configuration* configuration) {
  libdecor_state* state = libdecor_state_new(size.width, size.height);
  libdecor_frame_commit(frame_.get(), state, configuration);
  // The state is needed only for the commit call and is freed here each time.
  libdecor_state_free(state);
}

}  // namespace platform
