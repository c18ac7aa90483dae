#include "src/shell/gtk/gtk_shell_impl.h"

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <glib/gstdio.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <system_error>

#include "config/window_table.h"
#include "base/json_text.h"
#include "src/shell/event_names.h"
#include "src/shell/gtk/asset_scheme.h"
#include "src/shell/gtk/automation.h"
#include "src/shell/gtk/embedded_resources.h"
#include "src/shell/gtk/gl_renderer_probe.h"
#include "src/shell/gtk/gtk_menus.h"
#include "src/shell/gtk/own_origin.h"
#include "src/shell/gtk/render_path.h"
#include "src/shell/gtk/tray_icon.h"
#include "src/shell/gtk/view_settings.h"
#include "src/shell/gtk/xdg_paths.h"

namespace nookling::shell::gtk {

namespace {

// The page's one reply to one call. Whatever happens to the call, the page gets exactly one
// answer: a body that drops its reply without sending answers "ended without a reply".
class PendingReply {
 public:
  PendingReply(MainLoopQueue& queue, WebKitScriptMessageReply* reply, JSCContext* context, std::string name)
      : queue_(queue), reply_(reply), context_(JSC_CONTEXT(g_object_ref(context))), name_(std::move(name)) {}
  ~PendingReply() { send(fail("Command " + name_ + " ended without a reply")); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void set_name(std::string name) { name_ = std::move(name); }

  // Callable from any thread; only the first answer counts.
  void send(Expected<Json> result) {
    if (sent_.exchange(true)) return;
    Json envelope = result ? Json{{"ok", true}, {"value", result.value()}} : Json{{"ok", false}, {"error", result.error()}};
    auto text = json_script_text(envelope);
    auto* reply = reply_;
    auto* context = context_;
    queue_.post([reply, context, text = std::move(text)] {
      JSCValue* value = jsc_value_new_string(context, text.c_str());
      webkit_script_message_reply_return_value(reply, value);
      g_object_unref(value);
      webkit_script_message_reply_unref(reply);
      g_object_unref(context);
    });
  }

 private:
  MainLoopQueue& queue_;
  WebKitScriptMessageReply* reply_;
  JSCContext* context_;
  std::string name_;
  std::atomic<bool> sent_{false};
};

Status write_file(const std::filesystem::path& path, std::span<const unsigned char> bytes) {
  std::error_code error;
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail(error.message());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) return fail("cannot write " + path.string());
  return {};
}

// Where the GL renderer is a software one, WebKit's compositing would rasterise every frame
// through it at several times the cost of its CPU painter: the views then paint on the CPU.
// The renderer is read once, before the first web view, from a throwaway OpenGL ES context on
// the display's EGL (through libepoxy, which GTK already loads), the API WebKit composites
// with; LIBGL_ALWAYS_SOFTWARE settles it without asking, and no usable EGL counts as software.
bool views_paint_on_cpu() {
  const char* forced_text = std::getenv("LIBGL_ALWAYS_SOFTWARE");
  const auto forced = forced_text ? std::optional<std::string_view>(forced_text) : std::nullopt;
  if (software_gl_requested(forced)) return true;
  const gint64 start = g_get_monotonic_time();
  const auto renderer = probe_gl_renderer(gdk_display_get_default());
  g_debug("GL renderer: %s (asked in %.1f ms)", renderer ? renderer->c_str() : "none",
          static_cast<double>(g_get_monotonic_time() - start) / 1000.0);
  return paint_on_cpu(forced, renderer);
}

void set_default_window_icon() {
  auto png = app_icon_png();
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  if (!loader) return;
  if (gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr) && gdk_pixbuf_loader_close(loader, nullptr)) {
    if (GdkPixbuf* icon = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_default_icon(icon);
  }
  g_object_unref(loader);
}

}  // namespace

Expected<std::unique_ptr<GtkShell>> GtkShell::create(ShellOptions options) {
  // The pet needs to place itself and stay above other windows, which Wayland does not let a
  // client do: prefer X11 (XWayland on a Wayland desktop), fall back to whatever there is.
  gdk_set_allowed_backends("x11,*");
  if (!gtk_init_check(nullptr, nullptr)) return fail("failed to open the display (is DISPLAY or WAYLAND_DISPLAY set?)");
  return std::unique_ptr<GtkShell>(std::make_unique<GtkShellImpl>(std::move(options)));
}

GtkShellImpl::GtkShellImpl(ShellOptions options)
    : options_(std::move(options)),
      main_thread_(std::this_thread::get_id()),
      router_(PageCallRules{options_.admit_shell_command, options_.identity.version}, static_cast<PageHost&>(*this)) {
  g_set_prgname(options_.identity.package_name.empty() ? "nookling" : options_.identity.package_name.c_str());
  g_set_application_name(options_.identity.product_name.c_str());
  set_default_window_icon();
  const bool cpu_only = views_paint_on_cpu();
  view_settings_ = make_view_settings(cpu_only);
  if (cpu_only) {
    translucent_settings_ = make_translucent_view_settings();
    // The composited views paint their tiles on the CPU too: the GL here is a software one.
    g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
  }

  WebKitWebsiteDataManager* data = nullptr;
  auto app_dir = app_data_dir();
  if (options_.profile.empty() || !app_dir) {
    data = webkit_website_data_manager_new_ephemeral();
  } else {
    // Next to the profile's settings, so two profiles never share a page's storage.
    auto base = (app_dir.value() / options_.profile / "webview").string();
    auto cache = (std::filesystem::path(g_get_user_cache_dir()) / options_.identity.identifier / options_.profile).string();
    data = webkit_website_data_manager_new("base-data-directory", base.c_str(), "base-cache-directory", cache.c_str(),
                                           nullptr);
  }
  context_ = webkit_web_context_new_with_website_data_manager(data);
  g_object_unref(data);
  webkit_web_context_set_cache_model(context_, WEBKIT_CACHE_MODEL_DOCUMENT_VIEWER);
  register_asset_scheme(context_, &options_.serve);
  if (options_.allow_automation) {
    // The panel is where a test starts: it is the one window a user meets first.
    allow_automation(context_, options_.identity, [this]() -> WebKitWebView* {
      auto* panel = find(config::kPanelWindow);
      return panel ? panel->web_view() : nullptr;
    });
  }
}

GtkShellImpl::~GtkShellImpl() {
  // The process is ending: windows and the web runtime go with it.
  if (rebuild_source_) g_source_remove(rebuild_source_);
  away_watch_.reset();
  lock_watch_.reset();
  windows_.clear();
  if (view_settings_) g_object_unref(view_settings_);
  if (translucent_settings_) g_object_unref(translucent_settings_);
  if (context_) g_object_unref(context_);
}

void GtkShellImpl::set_command_handler(std::function<bool(CommandCall)> handler) {
  router_.set_command_handler(std::move(handler));
}

void GtkShellImpl::set_window_event_handler(std::function<bool(const std::string&, WindowEvent)> handler) {
  window_event_handler_ = std::move(handler);
}

Status GtkShellImpl::create_windows() {
  // The shown windows first: the one web process takes their pages first, so the window a user
  // waits for paints sooner than when it loads behind the hidden ones.
  std::vector<const config::WindowConfig*> order;
  for (const auto& config : options_.windows) {
    if (config.visible) order.push_back(&config);
  }
  for (const auto& config : options_.windows) {
    if (!config.visible) order.push_back(&config);
  }
  for (const auto* shown_first : order) {
    const auto& config = *shown_first;
    if (find(config.label)) return fail("a window labelled " + config.label + " already exists");
    auto window = std::make_unique<WebViewWindow>(config, view_resources(config), static_cast<WindowHost&>(*this));
    window->open(page_url(config.page), config.visible, config.focus);
    windows_.push_back(std::move(window));
  }
  return {};
}

ViewResources GtkShellImpl::view_resources(const config::WindowConfig& config) const {
  ViewResources resources;
  resources.context = context_;
  resources.settings = view_settings_;
  resources.bridge_script = bridge_script();
  resources.controlled_by_automation = options_.allow_automation;
  if (config.transparent && translucent_settings_) {
    resources.settings = translucent_settings_;
    return resources;
  }
  // All other pages share one web process: three processes would triple the memory for no gain.
  for (const auto& window : windows_) {
    if (window->web_view() && webkit_web_view_get_settings(window->web_view()) == view_settings_) {
      resources.related_view = window->web_view();
      break;
    }
  }
  return resources;
}

void GtkShellImpl::on_window_gone(WebViewWindow& window) {
  g_warning("the %s window was destroyed from outside; making it again", window.label().c_str());
  // The menu bar went with the panel's window.
  if (window.label() == config::kPanelWindow) menu_bar_ = nullptr;
  // Not from inside the destruction that is still going on.
  if (!rebuild_source_) {
    rebuild_source_ = g_idle_add(+[](gpointer self) -> gboolean {
      auto* shell = static_cast<GtkShellImpl*>(self);
      shell->rebuild_source_ = 0;
      shell->rebuild_gone_windows();
      return G_SOURCE_REMOVE;
    }, this);
  }
}

void GtkShellImpl::rebuild_gone_windows() {
  for (auto& window : windows_) {
    if (window->alive()) continue;
    window->rebuild(view_resources(window->config()));
    if (window->label() == config::kPanelWindow && !app_menu_.empty()) {
      if (auto menu = set_app_menu(app_menu_); !menu) g_warning("the application menu: %s", menu.error().c_str());
    }
  }
}

int GtkShellImpl::run() {
  gtk_main();
  return exit_status_;
}

WebViewWindow* GtkShellImpl::find(std::string_view label) {
  for (auto& window : windows_) {
    if (window->label() == label) return window.get();
  }
  return nullptr;
}

Window* GtkShellImpl::window_by_label(std::string_view label) { return find(label); }

void GtkShellImpl::listen(std::string_view label, const std::string& event) {
  if (auto* window = find(label)) window->add_listener(event);
}

void GtkShellImpl::unlisten(std::string_view label, const std::string& event) {
  if (auto* window = find(label)) window->remove_listener(event);
}

Status GtkShellImpl::start_dragging(std::string_view label) {
  auto* window = find(label);
  if (!window) return fail("no window labelled " + std::string(label));
  return window->start_dragging();
}

void GtkShellImpl::deliver_to(std::string_view label, const std::string& event, const std::string& payload_json) {
  if (auto* window = find(label)) window->deliver(event, payload_json);
}

void GtkShellImpl::deliver_to_all(const std::string& event, const std::string& payload_json) {
  for (auto& window : windows_) window->deliver(event, payload_json);
}

Status GtkShellImpl::emit_to(std::string_view label, std::string_view event, const Json& payload) {
  if (auto valid = check_event_name(event); !valid) return valid;
  auto deliver = [this, label = std::string(label), event = std::string(event), text = json_script_text(payload)] {
    deliver_to(label, event, text);
  };
  if (on_main_thread()) deliver(); else queue_.post(std::move(deliver));
  return {};
}

Status GtkShellImpl::emit_all(std::string_view event, const Json& payload) {
  if (auto valid = check_event_name(event); !valid) return valid;
  auto deliver = [this, event = std::string(event), text = json_script_text(payload)] { deliver_to_all(event, text); };
  if (on_main_thread()) deliver(); else queue_.post(std::move(deliver));
  return {};
}

void GtkShellImpl::dispatch(std::function<void()> fn) { queue_.post(std::move(fn)); }

Expected<std::filesystem::path> GtkShellImpl::app_data_dir() {
  return gtk::user_app_data_dir(options_.identity.identifier);
}

Expected<std::filesystem::path> GtkShellImpl::desktop_dir() { return gtk::user_desktop_dir(); }

Status GtkShellImpl::set_app_menu(const Menu& menu) {
  auto* host = find(config::kPanelWindow);
  if (!host) return fail("no window to carry the application menu");
  app_menu_ = menu;
  if (!host->alive()) return {};  // put on when the window is made again
  GtkAccelGroup* accel_group = gtk_accel_group_new();
  GtkWidget* bar = gtk_menu_bar_new();
  MenuActions actions;
  actions.on_item = [this](const std::string& id) { on_item_chosen(id); };
  actions.edit_target = [host] { return GTK_WIDGET(host->web_view()); };
  actions.accel_group = accel_group;
  if (auto filled = fill_menu(GTK_MENU_SHELL(bar), menu, actions); !filled) {
    gtk_widget_destroy(bar);
    g_object_unref(accel_group);
    return filled;
  }
  if (menu_bar_) gtk_widget_destroy(menu_bar_);
  menu_bar_ = bar;
  host->set_menu_bar(bar, accel_group);
  g_object_unref(accel_group);  // the window keeps it
  return {};
}

Status GtkShellImpl::create_tray(const std::string& tooltip, const Menu& menu) {
  // The indicator takes its icon from a file: write the embedded one to the user's cache.
  auto icon = std::filesystem::path(g_get_user_cache_dir()) / options_.identity.identifier / "icons" /
              (options_.identity.package_name + "-tray.png");
  if (auto written = write_file(icon, app_icon_png()); !written) return fail("failed to create the tray icon: " + written.error());
  GtkWidget* tray_menu = gtk_menu_new();
  MenuActions actions;
  actions.on_item = [this](const std::string& id) { on_item_chosen(id); };
  if (auto filled = fill_menu(GTK_MENU_SHELL(tray_menu), menu, actions); !filled) {
    gtk_widget_destroy(tray_menu);
    return filled;
  }
  auto id = options_.identity.package_name + "-" + std::to_string(getpid()) + "-" + std::to_string(++tray_count_);
  return show_tray_icon(id, icon, tooltip, tray_menu);
}

void GtkShellImpl::set_menu_handler(std::function<void(const std::string&)> handler) { menu_handler_ = std::move(handler); }

void GtkShellImpl::on_item_chosen(const std::string& id) {
  if (menu_handler_) menu_handler_(id);
}

void GtkShellImpl::exit(int status) {
  if (!on_main_thread()) {
    queue_.post([this, status] { exit(status); });
    return;
  }
  exit_status_ = status;
  // The windows leave the screen now: what follows the main loop (joining the workers) may
  // take a moment, and dead windows must not linger meanwhile.
  for (auto& window : windows_) (void)window->hide();
  gdk_display_flush(gdk_display_get_default());
  if (gtk_main_level() > 0) gtk_main_quit();
}

void GtkShellImpl::watch_sight(std::chrono::seconds away_after, std::function<void(const SightChange&)> handler) {
  sight_handler_ = [handler = std::move(handler)](const SightChange& change) {
    static constexpr const char* kKinds[] = {"covered", "locked", "away"};
    g_debug("sight: %s %s %s", kKinds[static_cast<int>(change.kind)], change.subject.c_str(), change.on ? "on" : "off");
    handler(change);
  };
  // Coverage reported before the watch began still counts.
  for (auto& window : windows_) {
    if (window->covered()) on_covered(*window, true);
  }
  lock_watch_ = std::make_unique<ScreenLockWatch>([this](const std::string& locker, bool locked) {
    sight_handler_({SightChange::Kind::Locked, locker, locked});
  });
  away_watch_ = std::make_unique<AwayWatch>(gdk_display_get_default(), away_after, [this](bool away) {
    sight_handler_({SightChange::Kind::Away, "", away});
  });
}

void GtkShellImpl::on_covered(WebViewWindow& window, bool covered) {
  if (sight_handler_) sight_handler_({SightChange::Kind::Covered, window.label(), covered});
}

void GtkShellImpl::on_new_window_request(WebViewWindow& window, const std::string& uri) {
  // Exactly the configured page, from the panel only; every other address stays refused.
  if (options_.browser_page.empty() || uri != options_.browser_page || window.label() != config::kPanelWindow) return;
  GError* error = nullptr;
  if (!gtk_show_uri_on_window(window.gtk_window(), uri.c_str(), GDK_CURRENT_TIME, &error)) {
    g_warning("cannot open %s in the web browser: %s", uri.c_str(), error ? error->message : "unknown error");
    g_clear_error(&error);
  }
}

bool GtkShellImpl::on_close_request(WebViewWindow& window) {
  // Without a handler no window closes either: the program relies on all of them.
  return window_event_handler_ ? window_event_handler_(window.label(), WindowEvent::CloseRequested) : true;
}

void GtkShellImpl::on_script_message(WebViewWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) {
  auto pending = std::make_shared<PendingReply>(queue_, reply, jsc_value_get_context(message), "(unnamed)");
  std::function<void(Expected<Json>)> answer = [pending](Expected<Json> result) { pending->send(std::move(result)); };

  // Calls are accepted only from the program's own pages.
  if (!window.on_own_origin()) {
    answer(fail("Command refused: the page is not one of the program's own"));
    return;
  }
  std::string text;
  if (char* json = jsc_value_to_json(message, 0)) {
    text = json;
    g_free(json);
  }
  auto call = read_page_call(text);
  if (!call) {
    answer(fail(call.error()));
    return;
  }
  pending->set_name(call.value().name);
  router_.route(std::move(call).value(), window.label(), std::move(answer));
}

}  // namespace nookling::shell::gtk
