#include "src/shell/gtk/web_view_window.h"

#include <cmath>

#include "src/shell/gtk/gtk_menus.h"
#include "src/shell/gtk/own_origin.h"

namespace nookling::shell::gtk {

namespace {

constexpr const char* kChannel = "nookling";

// Only the program's own pages get the bridge script.
const char* const kOwnPages[] = {"nookling://localhost/*", nullptr};

WebKitUserContentManager* make_content_manager(const char* bridge_script) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  if (bridge_script) {
    WebKitUserScript* script =
        webkit_user_script_new(bridge_script, WEBKIT_USER_CONTENT_INJECT_TOP_FRAME,
                               WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, kOwnPages, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  }
  webkit_user_content_manager_register_script_message_handler_with_reply(content, kChannel, nullptr);
  return content;
}

// Runs before the window draws its children. An app-paintable window gets no background, and
// the web view draws the page's composited picture over the region: clearing it first leaves
// nothing older beneath the page's translucent pixels. (Without compositing, WebKit itself keeps
// older pictures beneath them, which no clearing here undoes: see view_settings.h.)
gboolean clear_before_page(GtkWidget*, cairo_t* cr, gpointer) {
  cairo_save(cr);
  cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
  cairo_set_source_rgba(cr, 0, 0, 0, 0);
  cairo_paint(cr);
  cairo_restore(cr);
  return FALSE;
}

void make_transparent(GtkWidget* window, WebKitWebView* view) {
  GdkScreen* screen = gtk_widget_get_screen(window);
  if (GdkVisual* rgba = gdk_screen_get_rgba_visual(screen)) gtk_widget_set_visual(window, rgba);
  gtk_widget_set_app_paintable(window, TRUE);
  g_signal_connect(window, "draw", G_CALLBACK(clear_before_page), nullptr);
  GdkRGBA clear{0, 0, 0, 0};
  webkit_web_view_set_background_color(view, &clear);
}

// The pages bring their own menus; the web runtime's own (back, forward, reload) would only
// lead away from them. Text fields and selections keep theirs for copy and paste.
gboolean on_context_menu(WebKitWebView*, WebKitContextMenu*, GdkEvent*, WebKitHitTestResult* hit, gpointer) {
  bool text = webkit_hit_test_result_context_is_editable(hit) || webkit_hit_test_result_context_is_selection(hit);
  return text ? FALSE : TRUE;
}

}  // namespace

WebViewWindow::WebViewWindow(const config::WindowConfig& config, const ViewResources& resources, WindowHost& host)
    : label_(config.label), config_(config), host_(host) {
  build(resources);
}

void WebViewWindow::build(const ViewResources& resources) {
  const config::WindowConfig& config = config_;
  content_ = make_content_manager(resources.bridge_script);
  if (resources.related_view) {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_, "related-view",
                                         resources.related_view, "settings", resources.settings,
                                         "is-controlled-by-automation", resources.controlled_by_automation, nullptr));
  } else {
    view_ = WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "user-content-manager", content_, "web-context",
                                         resources.context, "settings", resources.settings,
                                         "is-controlled-by-automation", resources.controlled_by_automation, nullptr));
  }

  GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  window_ = GTK_WINDOW(window);
  gtk_widget_set_name(window, label_.c_str());
  gtk_window_set_title(window_, config.title.c_str());
  gtk_window_set_role(window_, label_.c_str());
  gtk_window_set_decorated(window_, config.decorations);
  gtk_window_set_keep_above(window_, config.always_on_top);
  gtk_window_set_skip_taskbar_hint(window_, config.skip_taskbar);
  gtk_window_set_skip_pager_hint(window_, config.skip_taskbar);
  gtk_window_set_focus_on_map(window_, config.focus);
  auto width = static_cast<int>(std::lround(config.width));
  auto height = static_cast<int>(std::lround(config.height));
  if (config.resizable) {
    gtk_window_set_default_size(window_, width, height);
  } else {
    // A window that cannot be resized takes the size its content asks for.
    gtk_widget_set_size_request(GTK_WIDGET(view_), width, height);
  }
  gtk_window_set_resizable(window_, config.resizable);
  if (config.min_size) {
    GdkGeometry geometry{};
    geometry.min_width = static_cast<int>(std::lround(config.min_size->first));
    geometry.min_height = static_cast<int>(std::lround(config.min_size->second));
    gtk_window_set_geometry_hints(window_, nullptr, &geometry, GDK_HINT_MIN_SIZE);
  }
  if (config.transparent) make_transparent(window, view_);

  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);
  gtk_container_add(GTK_CONTAINER(window), box_);
  gtk_widget_show_all(box_);

  // Coverage comes with the X server's visibility notices: no work unless windows move.
  gtk_widget_add_events(window, GDK_VISIBILITY_NOTIFY_MASK);
  g_signal_connect(window, "visibility-notify-event", G_CALLBACK(on_visibility), this);
  g_signal_connect(window, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window, "destroy", G_CALLBACK(on_destroyed), this);
  g_signal_connect(view_, "button-press-event", G_CALLBACK(on_button_press), this);
  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "context-menu", G_CALLBACK(on_context_menu), nullptr);
  g_signal_connect(view_, "load-changed", G_CALLBACK(on_load_changed), this);
  g_signal_connect(view_, "web-process-terminated", G_CALLBACK(on_web_process_terminated), this);
  g_signal_connect(content_, "script-message-with-reply-received::nookling", G_CALLBACK(on_script_message), this);
}

WebViewWindow::~WebViewWindow() {
  stack_watch_.reset();
  dead_watch_.reset();
  if (window_) {
    // Our own handlers go first: this destruction is no loss to report.
    g_signal_handlers_disconnect_by_data(view_, this);
    g_signal_handlers_disconnect_by_data(window_, this);
    gtk_widget_destroy(GTK_WIDGET(window_));
  }
  release_widgets();
}

void WebViewWindow::release_widgets() {
  stack_watch_.reset();
  dead_watch_.reset();
  if (last_press_) gdk_event_free(last_press_);
  last_press_ = nullptr;
  if (content_) {
    g_signal_handlers_disconnect_by_data(content_, this);
    g_object_unref(content_);
  }
  content_ = nullptr;
  window_ = nullptr;
  view_ = nullptr;
  box_ = nullptr;
  listeners_.clear();
  obscured_ = hidden_by_stack_ = false;
}

void WebViewWindow::open(const std::string& url, bool visible, bool focus) {
  url_ = url;
  shown_ = visible;
  // Hidden windows get their native window now too: they exist from the start, and requests
  // such as the monitor lookup work before they are first shown.
  gtk_widget_realize(GTK_WIDGET(window_));
  if (!dead_watch_) {
    dead_watch_ = std::make_unique<DeadWindowWatch>(gtk_widget_get_window(GTK_WIDGET(window_)), [this] {
      if (window_) gtk_widget_destroy(GTK_WIDGET(window_));
    });
  }
  // The X server reports coverage only for windows it draws straight to the screen, not for a
  // translucent one or any under a compositing manager: the stacking tells for those.
  if (!stack_watch_) {
    stack_watch_ = std::make_unique<StackCoverWatch>(gtk_widget_get_window(GTK_WIDGET(window_)), [this](bool covered) {
      hidden_by_stack_ = covered;
      update_covered();
    });
  }
  webkit_web_view_load_uri(view_, url.c_str());
  if (visible) {
    gtk_widget_show(GTK_WIDGET(window_));
    if (focus) gtk_window_present(window_);
  }
}

void WebViewWindow::rebuild(const ViewResources& resources) {
  if (window_) return;
  build(resources);
  if (position_) gtk_window_move(window_, position_->first, position_->second);
  // What the program set on the window since it was first made holds for the new one.
  if (ignore_cursor_events_) (void)set_ignore_cursor_events(true);
  if (focusable_) (void)set_focusable(*focusable_);
  open(url_, shown_, false);
}

Error WebViewWindow::gone() const {
  return fail("the " + label_ + " window is gone and is being made again");
}

Status WebViewWindow::show() {
  if (!window_) return gone();
  shown_ = true;
  gtk_widget_show(GTK_WIDGET(window_));
  return {};
}

Status WebViewWindow::hide() {
  if (!window_) return gone();
  shown_ = false;
  gtk_widget_hide(GTK_WIDGET(window_));
  return {};
}

Status WebViewWindow::set_focus() {
  if (!window_) return gone();
  gtk_window_present(window_);
  gtk_widget_grab_focus(GTK_WIDGET(view_));
  return {};
}

Status WebViewWindow::set_focusable(bool focusable) {
  focusable_ = focusable;
  if (!window_) return gone();
  gtk_window_set_accept_focus(window_, focusable);
  gtk_window_set_focus_on_map(window_, focusable);
  return {};
}

Status WebViewWindow::set_ignore_cursor_events(bool ignore) {
  ignore_cursor_events_ = ignore;
  if (!window_) return gone();
  // An empty input shape lets every click fall through; no shape restores normal input.
  if (ignore) {
    cairo_region_t* empty = cairo_region_create();
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), empty);
    cairo_region_destroy(empty);
  } else {
    gtk_widget_input_shape_combine_region(GTK_WIDGET(window_), nullptr);
  }
  return {};
}

Expected<std::optional<Monitor>> WebViewWindow::current_monitor() {
  if (!window_) return gone();
  GtkWidget* widget = GTK_WIDGET(window_);
  gtk_widget_realize(widget);
  GdkWindow* gdk_window = gtk_widget_get_window(widget);
  if (!gdk_window) return fail("the window has no native window");
  GdkMonitor* monitor = gdk_display_get_monitor_at_window(gtk_widget_get_display(widget), gdk_window);
  if (!monitor) return std::optional<Monitor>{};
  GdkRectangle area{};
  gdk_monitor_get_geometry(monitor, &area);  // logical pixels
  double scale = gdk_monitor_get_scale_factor(monitor);
  return std::optional<Monitor>{Monitor{area.x * scale, area.y * scale, area.width * scale, area.height * scale, scale}};
}

Status WebViewWindow::set_position(double x, double y) {
  if (!std::isfinite(x) || !std::isfinite(y)) return fail("invalid window position");
  position_ = {static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y))};
  if (!window_) return gone();
  gtk_window_move(window_, position_->first, position_->second);
  return {};
}

Status WebViewWindow::popup_menu(const Menu& menu, double x, double y) {
  if (!window_) return gone();
  GtkWidget* widget = GTK_WIDGET(view_);
  GtkWidget* toplevel = GTK_WIDGET(window_);
  GdkWindow* target = gtk_widget_get_window(toplevel);
  if (!target || !gtk_widget_get_mapped(widget)) return fail("the window is not shown");
  if (!std::isfinite(x) || !std::isfinite(y)) x = y = 0;
  // The point is in the page's coordinates; the page sits below the menu bar, if any.
  int at_x = 0, at_y = 0;
  gtk_widget_translate_coordinates(widget, toplevel, static_cast<int>(std::lround(x)), static_cast<int>(std::lround(y)),
                                   &at_x, &at_y);
  GtkWidget* popup = gtk_menu_new();
  MenuActions actions;
  actions.on_item = [this](const std::string& id) { host_.on_item_chosen(id); };
  if (auto filled = fill_menu(GTK_MENU_SHELL(popup), menu, actions); !filled) {
    gtk_widget_destroy(popup);
    return filled;
  }
  gtk_menu_attach_to_widget(GTK_MENU(popup), toplevel, nullptr);
  // The menu goes away once it is closed, chosen or not.
  g_signal_connect(popup, "deactivate", G_CALLBACK(+[](GtkWidget* menu, gpointer) {
                     g_idle_add(+[](gpointer m) -> gboolean {
                       gtk_widget_destroy(GTK_WIDGET(m));
                       return G_SOURCE_REMOVE;
                     }, menu);
                   }),
                   nullptr);
  GdkRectangle at{at_x, at_y, 1, 1};
  gtk_menu_popup_at_rect(GTK_MENU(popup), target, &at, GDK_GRAVITY_NORTH_WEST, GDK_GRAVITY_NORTH_WEST, last_press_);
  return {};
}

Status WebViewWindow::start_dragging() {
  if (!window_) return gone();
  if (!last_press_) return fail("no mouse button is pressed on the window");
  const GdkEventButton& press = last_press_->button;
  gtk_window_begin_move_drag(window_, static_cast<int>(press.button), static_cast<int>(press.x_root),
                             static_cast<int>(press.y_root), press.time);
  return {};
}

void WebViewWindow::set_menu_bar(GtkWidget* menu_bar, GtkAccelGroup* accel_group) {
  if (!box_) return;
  gtk_box_pack_start(GTK_BOX(box_), menu_bar, FALSE, FALSE, 0);
  gtk_widget_show_all(menu_bar);
  if (accel_group) gtk_window_add_accel_group(window_, accel_group);
}

bool WebViewWindow::on_own_origin() const {
  if (!view_) return false;
  const char* uri = webkit_web_view_get_uri(view_);
  return uri && is_own_origin(uri);
}

void WebViewWindow::add_listener(const std::string& event) { ++listeners_[event]; }

void WebViewWindow::remove_listener(const std::string& event) {
  auto found = listeners_.find(event);
  if (found != listeners_.end() && --found->second <= 0) listeners_.erase(found);
}

bool WebViewWindow::listens_to(const std::string& event) const { return listeners_.count(event) > 0; }

void WebViewWindow::deliver(const std::string& event, const std::string& payload_json) {
  if (!listens_to(event) || !on_own_origin()) return;
  // Event names are plain (letters, digits, - / : _) and the payload is JSON, itself a script value.
  std::string script = "window.__nooklingDeliver&&window.__nooklingDeliver(\"" + event + "\"," + payload_json + ");";
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr, nullptr,
                                      nullptr, nullptr, nullptr);
}

gboolean WebViewWindow::on_delete(GtkWidget*, GdkEvent*, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  return window->host_.on_close_request(*window) ? TRUE : FALSE;
}

gboolean WebViewWindow::on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self) {
  // Where the window stands, for making it again in the same place; moves by the window
  // manager or a drag are seen here only.
  auto* window = static_cast<WebViewWindow*>(self);
  int x = 0, y = 0;
  gtk_window_get_position(GTK_WINDOW(widget), &x, &y);
  window->position_ = {x, y};
  return FALSE;
}

void WebViewWindow::on_destroyed(GtkWidget*, gpointer self) {
  // Only an outside hand gets here (another program destroyed the X window, and GTK the
  // widgets with it): our own destruction disconnects first. Nothing may touch the dead
  // widgets again; the host makes the window anew.
  auto* window = static_cast<WebViewWindow*>(self);
  window->release_widgets();
  window->update_covered();
  window->host_.on_window_gone(*window);
}

gboolean WebViewWindow::on_button_press(GtkWidget*, GdkEventButton* event, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  if (window->last_press_) gdk_event_free(window->last_press_);
  window->last_press_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
  return FALSE;  // the page gets the press as usual
}

gboolean WebViewWindow::on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  window->obscured_ = event->state == GDK_VISIBILITY_FULLY_OBSCURED;
  window->update_covered();
  return FALSE;
}

void WebViewWindow::update_covered() {
  const bool covered = obscured_ || hidden_by_stack_;
  if (covered == covered_) return;
  covered_ = covered;
  host_.on_covered(*this, covered);
}

gboolean WebViewWindow::on_decide_policy(WebKitWebView*, WebKitPolicyDecision* decision,
                                         WebKitPolicyDecisionType type, gpointer self) {
  switch (type) {
    case WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      const bool clicked = webkit_navigation_action_is_user_gesture(action);
      webkit_policy_decision_ignore(decision);  // pages never open windows
      if (uri && clicked) {
        auto* window = static_cast<WebViewWindow*>(self);
        window->host_.on_new_window_request(*window, uri);
      }
      return TRUE;
    }
    case WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION: {
      WebKitNavigationAction* action =
          webkit_navigation_policy_decision_get_navigation_action(WEBKIT_NAVIGATION_POLICY_DECISION(decision));
      const char* uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
      if (uri && is_own_origin(uri)) return FALSE;
      webkit_policy_decision_ignore(decision);  // no page leaves the program's own origin
      return TRUE;
    }
    default:
      return FALSE;
  }
}

void WebViewWindow::on_load_changed(WebKitWebView*, WebKitLoadEvent event, gpointer self) {
  // A new document starts with no listeners of its own.
  if (event == WEBKIT_LOAD_COMMITTED) static_cast<WebViewWindow*>(self)->listeners_.clear();
}

void WebViewWindow::on_web_process_terminated(WebKitWebView* view, WebKitWebProcessTerminationReason, gpointer self) {
  // The window stays: its page starts again in a fresh web process.
  static_cast<WebViewWindow*>(self)->listeners_.clear();
  webkit_web_view_reload(view);
}

gboolean WebViewWindow::on_script_message(WebKitUserContentManager*, JSCValue* message, WebKitScriptMessageReply* reply,
                                          gpointer self) {
  auto* window = static_cast<WebViewWindow*>(self);
  webkit_script_message_reply_ref(reply);
  window->host_.on_script_message(*window, message, reply);
  return TRUE;
}

}  // namespace nookling::shell::gtk
