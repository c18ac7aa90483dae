#pragma once
// Tells when a window becomes wholly hidden behind opaque windows, or shows again, from the
// stacking and the rectangles of the screen's top-level windows (cover_geometry.h): the X
// server's own visibility notices never say so for a translucent window or under a compositing
// manager. Costs nothing until windows are mapped, moved or restacked.
#include <functional>

#include <gdk/gdk.h>

namespace nookling::shell::gtk {

class StackCoverWatch {
 public:
  // Watches nothing where `window` is not an X11 window.
  StackCoverWatch(GdkWindow* window, std::function<void(bool covered)> on_change);
  ~StackCoverWatch();
  StackCoverWatch(const StackCoverWatch&) = delete;
  StackCoverWatch& operator=(const StackCoverWatch&) = delete;

 private:
  static GdkFilterReturn on_root_event(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static gboolean on_idle(gpointer self);
  void check();

  GdkWindow* window_ = nullptr;
  GdkWindow* root_ = nullptr;
  std::function<void(bool)> on_change_;
  bool covered_ = false;
  guint pending_ = 0;
};

}  // namespace nookling::shell::gtk
