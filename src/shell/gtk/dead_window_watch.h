#pragma once
// Notices that another program destroyed one of our X windows, and lets GTK take the window down
// its own way instead of choking on events about a window that is gone.
#include <functional>

#include <gdk/gdk.h>

namespace nookling::shell::gtk {

// When another program destroys an X window, the server reports it unmapped first and destroyed
// only then. Handlers of the unmap (the web view's among them) query the window, which is gone
// by then, and an X error nobody expects ends the whole process; GDK's own handling of the
// destroy trips over what it drew the window with, and GTK's over its frame clock. So an unmap
// of the window that no longer exists on the server is dropped, the destroy is kept from GDK,
// and `on_gone` runs instead (soon after, from the main loop): it destroys the widget as the
// program would, with the X errors of touching the dead window ignored meanwhile.
// Watches nothing for a window that is not an X11 one.
class DeadWindowWatch {
 public:
  DeadWindowWatch(GdkWindow* window, std::function<void()> on_gone);
  ~DeadWindowWatch();
  DeadWindowWatch(const DeadWindowWatch&) = delete;
  DeadWindowWatch& operator=(const DeadWindowWatch&) = delete;

 private:
  static GdkFilterReturn filter(GdkXEvent* xevent, GdkEvent*, gpointer self);
  static gboolean on_idle(gpointer self);

  GdkWindow* window_ = nullptr;
  std::function<void()> on_gone_;
  guint pending_ = 0;
};

}  // namespace nookling::shell::gtk
