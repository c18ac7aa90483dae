/*
 * Watches an X11 window's raw events to learn that it was destroyed on the server. The filter
 * withholds that news from GDK and schedules an idle call, which runs the callback outside event
 * handling. An X error trap stays open from the filter until the callback is done, so requests
 * naming the dead window do not end the program.
 */
#include "src/shell/gtk/dead_window_watch.h"

#include <X11/Xlib.h>
#include <gdk/gdkx.h>

namespace nookling::shell::gtk {

namespace {

bool exists_on_server(GdkWindow* window) {
  GdkDisplay* display = gdk_window_get_display(window);
  XWindowAttributes attributes;
  // Asking about a destroyed window raises an X error, which the trap turns into a plain false.
  gdk_x11_display_error_trap_push(display);
  const int found = XGetWindowAttributes(GDK_DISPLAY_XDISPLAY(display), GDK_WINDOW_XID(window), &attributes);
  const bool failed = gdk_x11_display_error_trap_pop(display) != 0;
  return found != 0 && !failed;
}

}  // namespace

DeadWindowWatch::DeadWindowWatch(GdkWindow* window, std::function<void()> on_gone) : on_gone_(std::move(on_gone)) {
  if (!window || !GDK_IS_X11_WINDOW(window)) return;
  window_ = window;
  gdk_window_add_filter(window_, filter, this);
}

DeadWindowWatch::~DeadWindowWatch() {
  if (pending_) g_source_remove(pending_);
  if (window_) gdk_window_remove_filter(window_, filter, this);
}

GdkFilterReturn DeadWindowWatch::filter(GdkXEvent* xevent, GdkEvent*, gpointer self) {
  auto* watch = static_cast<DeadWindowWatch*>(self);
  const auto* event = static_cast<const XEvent*>(xevent);
  const Window xid = GDK_WINDOW_XID(watch->window_);
  // One round trip per unmap of the window, which happens only when it is hidden.
  if (event->type == UnmapNotify && event->xunmap.window == xid) {
    // An ordinary hide goes on to GDK; an unmap of a window already gone is withheld.
    return exists_on_server(watch->window_) ? GDK_FILTER_CONTINUE : GDK_FILTER_REMOVE;
  }
  if (event->type == DestroyNotify && event->xdestroywindow.window == xid) {
    // One trap and one idle call at a time, so each push here meets a single pop in the idle
    // handler.
    if (!watch->pending_) {
      gdk_x11_display_error_trap_push(gdk_window_get_display(watch->window_));
      watch->pending_ = g_idle_add_full(G_PRIORITY_HIGH, on_idle, watch, nullptr);
    }
    return GDK_FILTER_REMOVE;
  }
  return GDK_FILTER_CONTINUE;
}

gboolean DeadWindowWatch::on_idle(gpointer self) {
  auto* watch = static_cast<DeadWindowWatch*>(self);
  // Cleared first, so a destructor run by the callback does not try to remove the source now
  // running.
  watch->pending_ = 0;
  // Fetched before the callback, after which the watch may no longer exist.
  GdkDisplay* display = gdk_window_get_display(watch->window_);
  // The callback may end this watch along with its window.
  auto on_gone = watch->on_gone_;
  on_gone();
  // Brings in errors from the callback's requests while the trap is still open.
  gdk_display_sync(display);
  gdk_x11_display_error_trap_pop_ignored(display);
  return G_SOURCE_REMOVE;
}

}  // namespace nookling::shell::gtk
