/*
 * Follows the lock state over D-Bus in two asynchronous chains, both begun by the constructor. On
 * the session bus each known screen saver is subscribed to and asked for its state; on the system
 * bus the login session's path is looked up first, then its LockedHint is watched and read.
 * Signals report both states, while the first answers report only a locked one. Pending calls hold
 * a bare pointer to the watch, so one shared cancellable ends them when it goes, and their
 * callbacks must look at the result before using that pointer.
 */
#include "src/shell/gtk/screen_lock_watch.h"

#include <array>

namespace nookling::shell::gtk {

namespace {

struct ScreenSaver {
  const char* name;  // bus name and interface
  const char* path;
};
constexpr std::array<ScreenSaver, 2> kScreenSavers = {{
    {"org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver"},
    {"org.gnome.ScreenSaver", "/org/gnome/ScreenSaver"},
}};

constexpr const char* kLogin = "org.freedesktop.login1";
constexpr const char* kLoginSessionInterface = "org.freedesktop.login1.Session";

// A GetActive call in flight: which screen saver it asked. A cancelled call (the watch is gone)
// ends without a reply, and then nothing touches the watch.
struct ActiveCall {
  ScreenLockWatch* watch;
  const char* name;
};

}  // namespace

ScreenLockWatch::ScreenLockWatch(std::function<void(const std::string&, bool)> on_change)
    : on_change_(std::move(on_change)), cancellable_(g_cancellable_new()) {
  g_bus_get(G_BUS_TYPE_SESSION, cancellable_, on_session_bus, this);
  g_bus_get(G_BUS_TYPE_SYSTEM, cancellable_, on_system_bus, this);
}

ScreenLockWatch::~ScreenLockWatch() {
  // Calls still pending end with an error in a later callback, which then leaves the dead watch
  // alone.
  g_cancellable_cancel(cancellable_);
  // Subscriptions hold the bus by bare pointer, so they end before the references in buses_ are
  // dropped.
  for (const auto& subscription : subscriptions_) g_dbus_connection_signal_unsubscribe(subscription.bus, subscription.id);
  for (auto* bus : buses_) g_object_unref(bus);
  g_object_unref(cancellable_);
}

void ScreenLockWatch::on_session_bus(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    g_clear_error(&error);
    return;  // cancelled, or no session bus: no screen saver to hear from
  }
  static_cast<ScreenLockWatch*>(self)->watch_screen_savers(bus);
}

void ScreenLockWatch::watch_screen_savers(GDBusConnection* bus) {
  // Takes over the reference from g_bus_get_finish; the destructor releases it.
  buses_.push_back(bus);
  // Subscribing before asking means that a change in between still arrives as a signal.
  for (const auto& saver : kScreenSavers) {
    // Any path: KDE sends it from /ScreenSaver too.
    guint id = g_dbus_connection_signal_subscribe(bus, nullptr, saver.name, "ActiveChanged", nullptr, nullptr,
                                                  G_DBUS_SIGNAL_FLAGS_NONE, on_active_changed, this, nullptr);
    subscriptions_.push_back({bus, id});
    // The state now, from a service already running; none is started for the question.
    g_dbus_connection_call(bus, saver.name, saver.path, saver.name, "GetActive", nullptr, G_VARIANT_TYPE("(b)"),
                           G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_, on_get_active,
                           new ActiveCall{this, saver.name});
  }
}

void ScreenLockWatch::on_active_changed(GDBusConnection*, const char*, const char*, const char* interface, const char*,
                                        GVariant* parameters, gpointer self) {
  // A signal's arguments come unchecked, unlike a call's reply, whose type is given with the call;
  // g_variant_get needs a matching format.
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(b)"))) return;
  gboolean active = FALSE;
  g_variant_get(parameters, "(b)", &active);
  // The interface equals the bus name subscribed to, so signals and the GetActive answer name a
  // locker alike.
  static_cast<ScreenLockWatch*>(self)->on_change_(interface, active);
}

void ScreenLockWatch::on_get_active(GObject* bus, GAsyncResult* result, gpointer call_ptr) {
  auto* call = static_cast<ActiveCall*>(call_ptr);
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (reply) {
    gboolean active = FALSE;
    g_variant_get(reply, "(b)", &active);
    g_variant_unref(reply);
    // Only a locked start leads to a report; an inactive answer stays silent.
    if (active) call->watch->on_change_(call->name, true);
  }
  g_clear_error(&error);  // cancelled, or the service is not there
  // The callback runs once for each call, cancelled ones too, so the record is freed here on every
  // path.
  delete call;
}

void ScreenLockWatch::on_system_bus(GObject*, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GDBusConnection* bus = g_bus_get_finish(result, &error);
  if (!bus) {
    g_clear_error(&error);
    return;
  }
  auto* watch = static_cast<ScreenLockWatch*>(self);
  watch->buses_.push_back(bus);
  // "auto": the caller's own session, else the user's graphical one.
  g_dbus_connection_call(bus, kLogin, "/org/freedesktop/login1", "org.freedesktop.login1.Manager", "GetSession",
                         g_variant_new("(s)", "auto"), G_VARIANT_TYPE("(o)"), G_DBUS_CALL_FLAGS_NO_AUTO_START, -1,
                         watch->cancellable_, on_login_session, watch);
}

void ScreenLockWatch::on_login_session(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (!reply) {
    g_clear_error(&error);  // cancelled, no logind, or not in a login session
    return;
  }
  const char* path = nullptr;
  g_variant_get(reply, "(&o)", &path);
  // The "&o" format borrows path from the reply, so the reply is released only after this call.
  static_cast<ScreenLockWatch*>(self)->watch_login_session(G_DBUS_CONNECTION(bus), path);
  g_variant_unref(reply);
}

void ScreenLockWatch::watch_login_session(GDBusConnection* bus, const char* session_path) {
  // The first argument of PropertiesChanged is the interface name, so this filter drops changes of
  // the session's other interfaces.
  guint id = g_dbus_connection_signal_subscribe(bus, kLogin, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                                                session_path, kLoginSessionInterface, G_DBUS_SIGNAL_FLAGS_NONE,
                                                on_session_properties, this, nullptr);
  subscriptions_.push_back({bus, id});
  g_dbus_connection_call(bus, kLogin, session_path, "org.freedesktop.DBus.Properties", "Get",
                         g_variant_new("(ss)", kLoginSessionInterface, "LockedHint"), G_VARIANT_TYPE("(v)"),
                         G_DBUS_CALL_FLAGS_NO_AUTO_START, -1, cancellable_, on_locked_hint, this);
}

void ScreenLockWatch::on_session_properties(GDBusConnection*, const char*, const char*, const char*, const char*,
                                            GVariant* parameters, gpointer self) {
  if (!g_variant_is_of_type(parameters, G_VARIANT_TYPE("(sa{sv}as)"))) return;
  GVariant* changed = g_variant_get_child_value(parameters, 1);
  gboolean locked = FALSE;
  // Changes of other properties lack the key, and a non-boolean value fails the lookup: neither
  // makes a report.
  if (g_variant_lookup(changed, "LockedHint", "b", &locked)) static_cast<ScreenLockWatch*>(self)->on_change_(kLogin, locked);
  g_variant_unref(changed);
}

void ScreenLockWatch::on_locked_hint(GObject* bus, GAsyncResult* result, gpointer self) {
  GError* error = nullptr;
  GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(bus), result, &error);
  if (!reply) {
    g_clear_error(&error);
    return;
  }
  GVariant* value = nullptr;
  g_variant_get(reply, "(v)", &value);
  // The reply type "(v)" fixes only the wrapper, so the type inside is checked here.
  if (g_variant_is_of_type(value, G_VARIANT_TYPE_BOOLEAN) && g_variant_get_boolean(value)) {
    static_cast<ScreenLockWatch*>(self)->on_change_(kLogin, true);
  }
  // Unpacking "v" gave a reference of its own, besides the one on the reply.
  g_variant_unref(value);
  g_variant_unref(reply);
}

}  // namespace nookling::shell::gtk
