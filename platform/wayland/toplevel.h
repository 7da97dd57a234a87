#pragma once

// A top-level window's role for a surface, framed: by the compositor where
// it offers to draw frames (xdg-decoration), else by libdecor's plugin, which
// is then loaded. Either way the program sees the same few calls.

#include <wayland-client.h>

#include <memory>
#include <optional>
#include <string>

struct xdg_toplevel;

namespace platform {

struct ContentSize {
  int width = 0;
  int height = 0;
  bool operator==(const ContentSize&) const = default;
};

class ToplevelListener {
 public:
  // The compositor configures the window: `asked` is the content size it
  // wants, nullopt when it leaves the size to the program. Returns the size
  // the content takes.
  virtual ContentSize Configure(std::optional<ContentSize> asked) = 0;
  // The configure is answered: the content is to be painted and committed.
  virtual void Configured() = 0;
  virtual void CloseRequested() = 0;

 protected:
  ~ToplevelListener() = default;
};

class Toplevel {
 public:
  Toplevel() = default;
  Toplevel(const Toplevel&) = delete;
  Toplevel& operator=(const Toplevel&) = delete;
  virtual ~Toplevel() = default;

  virtual void SetTitle(const std::string& title) = 0;
  // Shown over `parent`, and with it.
  virtual void SetParent(const Toplevel& parent) = 0;
  // Neither the user nor the compositor may resize it, nor make it full
  // screen or minimise it.
  virtual void FixSize(ContentSize size) = 0;
  // Asks the compositor to show it; a configure follows.
  virtual void Map() = 0;
  // A size the program chose outside a configure, shown with the next
  // commit where the window is floating.
  virtual void Resize(ContentSize size) = 0;
  // Neither maximised, full screen nor tiled.
  virtual bool Floating() const = 0;
  virtual xdg_toplevel* Role() const = 0;
};

// With app_id "hoverpulse"; unmapped until Map().
std::unique_ptr<Toplevel> CreateToplevel(wl_surface* surface, ToplevelListener& listener);

}  // namespace platform
