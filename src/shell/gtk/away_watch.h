#pragma once
// Notices the user going away from keyboard and mouse and coming back, from the X server's
// idle time (the MIT-SCREEN-SAVER extension), checked at the low rate of idle_schedule.h.
#include <chrono>
#include <functional>

#include <gdk/gdk.h>

namespace nookling::shell::gtk {

class AwayWatch {
 public:
  // Watches nothing where the display is not X11 or lacks the extension.
  AwayWatch(GdkDisplay* display, std::chrono::seconds away_after, std::function<void(bool away)> on_change);
  ~AwayWatch();
  AwayWatch(const AwayWatch&) = delete;
  AwayWatch& operator=(const AwayWatch&) = delete;

 private:
  static gboolean on_timer(gpointer self);
  void check();

  void* xdisplay_ = nullptr;  // Display*
  void* info_ = nullptr;      // XScreenSaverInfo*
  std::chrono::seconds away_after_;
  std::function<void(bool)> on_change_;
  bool away_ = false;
  guint timer_ = 0;
};

}  // namespace nookling::shell::gtk
