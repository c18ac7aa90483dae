#pragma once
// Notices the screen being locked or blanked and unlocked, from whichever lockers the desktop
// has: the screen saver services on the session bus (org.freedesktop.ScreenSaver, as KDE, Xfce
// and others offer it; org.gnome.ScreenSaver) and the login session's LockedHint on the system
// bus (logind). A locker that is not there is simply never heard from.
#include <functional>
#include <string>
#include <vector>

#include <gio/gio.h>

namespace nookling::shell::gtk {

class ScreenLockWatch {
 public:
  // `on_change` gets the locker's bus name and whether it reports the screen locked; it may
  // repeat a state. Every call arrives on the main loop.
  explicit ScreenLockWatch(std::function<void(const std::string& locker, bool locked)> on_change);
  ~ScreenLockWatch();
  ScreenLockWatch(const ScreenLockWatch&) = delete;
  ScreenLockWatch& operator=(const ScreenLockWatch&) = delete;

 private:
  struct Subscription {
    GDBusConnection* bus;
    guint id;
  };

  static void on_session_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_system_bus(GObject*, GAsyncResult* result, gpointer self);
  static void on_login_session(GObject* bus, GAsyncResult* result, gpointer self);
  static void on_active_changed(GDBusConnection*, const char* sender, const char* path, const char* interface,
                                const char* signal, GVariant* parameters, gpointer self);
  static void on_session_properties(GDBusConnection*, const char* sender, const char* path, const char* interface,
                                    const char* signal, GVariant* parameters, gpointer self);
  static void on_get_active(GObject* bus, GAsyncResult* result, gpointer call);
  static void on_locked_hint(GObject* bus, GAsyncResult* result, gpointer self);

  void watch_screen_savers(GDBusConnection* bus);
  void watch_login_session(GDBusConnection* bus, const char* session_path);

  std::function<void(const std::string&, bool)> on_change_;
  GCancellable* cancellable_;
  std::vector<Subscription> subscriptions_;
  std::vector<GDBusConnection*> buses_;  // held while subscribed
};

}  // namespace nookling::shell::gtk
