/*
 * Polls the X server's idle time and reports only changes between present and away. Each
 * successful check arms a one-shot timer for the next, with a delay worked out from the current
 * idle time.
 */
#include "src/shell/gtk/away_watch.h"

#include <X11/extensions/scrnsaver.h>
#include <gdk/gdkx.h>

#include "src/shell/gtk/idle_schedule.h"

namespace nookling::shell::gtk {

AwayWatch::AwayWatch(GdkDisplay* display, std::chrono::seconds away_after, std::function<void(bool)> on_change)
    : away_after_(away_after), on_change_(std::move(on_change)) {
  // The early returns leave no timer armed, so the callback is never called.
  if (!display || !GDK_IS_X11_DISPLAY(display)) return;
  Display* xdisplay = gdk_x11_display_get_xdisplay(display);
  int event_base = 0, error_base = 0;
  if (!XScreenSaverQueryExtension(xdisplay, &event_base, &error_base)) return;
  xdisplay_ = xdisplay;
  info_ = XScreenSaverAllocInfo();
  if (!info_) return;
  // This first check may call the callback before the constructor returns, if the user is already
  // away.
  check();
}

AwayWatch::~AwayWatch() {
  if (timer_) g_source_remove(timer_);
  if (info_) XFree(info_);
}

gboolean AwayWatch::on_timer(gpointer self) {
  auto* watch = static_cast<AwayWatch*>(self);
  // The source ends when this function returns. Clearing its id first keeps the destructor from
  // removing a dead source should the check arm no new one.
  watch->timer_ = 0;
  watch->check();
  return G_SOURCE_REMOVE;
}

void AwayWatch::check() {
  auto* info = static_cast<XScreenSaverInfo*>(info_);
  // One round trip to the X server; the idle time counts from the last input of any device.
  if (!XScreenSaverQueryInfo(static_cast<Display*>(xdisplay_), DefaultRootWindow(static_cast<Display*>(xdisplay_)),
                             info)) {
    return;  // the server stopped answering: nothing more to tell
  }
  const std::chrono::milliseconds idle(info->idle);
  const bool away = is_away(idle, away_after_);
  if (away != away_) {
    away_ = away;
    on_change_(away);
  }
  const auto wait = next_idle_check(idle, away_after_);
  timer_ = g_timeout_add(static_cast<guint>(wait.count()), on_timer, this);
}

}  // namespace nookling::shell::gtk
