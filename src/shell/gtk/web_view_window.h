#pragma once
// One top-level GTK window holding one web view of the program's pages, built from a row of the
// window table, and the window requests the program makes on it.
#include <map>
#include <memory>
#include <optional>
#include <utility>
#include <string>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "config/app_context.h"
#include "src/shell/gtk/dead_window_watch.h"
#include "src/shell/gtk/stack_cover_watch.h"
#include "src/shell/shell.h"

namespace nookling::shell::gtk {

class WebViewWindow;

// What a window reports to the shell that owns it.
class WindowHost {
 public:
  virtual ~WindowHost() = default;
  // Returns true when the close must be refused.
  virtual bool on_close_request(WebViewWindow& window) = 0;
  // A call from the page; the host owns `reply` (already referenced) from here on.
  virtual void on_script_message(WebViewWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) = 0;
  virtual void on_item_chosen(const std::string& id) = 0;
  // The page asked, on a click of the user, to open `uri` in a new window. The web view never
  // opens one; the host may hand the address to the user's browser.
  virtual void on_new_window_request(WebViewWindow& window, const std::string& uri) = 0;
  // The window became fully covered by other windows, or no longer is.
  virtual void on_covered(WebViewWindow& window, bool covered) = 0;
  // Something outside the program destroyed the window: its widgets are gone, and until the
  // host calls `rebuild` every request on it answers that it is gone.
  virtual void on_window_gone(WebViewWindow& window) = 0;
};

struct ViewResources {
  WebKitWebContext* context = nullptr;
  WebKitWebView* related_view = nullptr;  // shares its web process when set
  WebKitSettings* settings = nullptr;     // the same object for every view (view_settings.h)
  const char* bridge_script = nullptr;    // injected at document start in the top frame
  bool controlled_by_automation = false;  // listed as a window of the WebDriver session
};

class WebViewWindow : public Window {
 public:
  WebViewWindow(const config::WindowConfig& config, const ViewResources& resources, WindowHost& host);
  ~WebViewWindow() override;
  WebViewWindow(const WebViewWindow&) = delete;
  WebViewWindow& operator=(const WebViewWindow&) = delete;

  const std::string& label() const override { return label_; }
  const config::WindowConfig& config() const { return config_; }
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status set_focusable(bool focusable) override;
  Status set_ignore_cursor_events(bool ignore) override;
  Expected<std::optional<Monitor>> current_monitor() override;
  Status set_position(double x, double y) override;
  Status popup_menu(const Menu& menu, double x, double y) override;

  // Starts loading the window's page; shows it when the table says so.
  void open(const std::string& url, bool visible, bool focus);
  // Makes a window destroyed from outside again, with its page loaded anew, where it stood and
  // shown or hidden as it was. Does nothing while the window lives.
  void rebuild(const ViewResources& resources);
  bool alive() const { return window_ != nullptr; }
  // Starts moving the window with the mouse button the user is holding on the page.
  Status start_dragging();
  // Puts a menu bar above the page (the application menu).
  void set_menu_bar(GtkWidget* menu_bar, GtkAccelGroup* accel_group);

  // Null while the window is gone (between its destruction from outside and `rebuild`).
  GtkWindow* gtk_window() const { return window_; }
  WebKitWebView* web_view() const { return view_; }
  // Fully covered by other windows: as the X server last reported, or by the opaque windows
  // stacked above it (the server never reports a translucent window covered, nor any window
  // under a compositing manager).
  bool covered() const { return covered_; }
  // True when the page currently shown is one of the program's own.
  bool on_own_origin() const;

  // Events this page listens to (counts of listen minus unlisten); reset with every new document.
  void add_listener(const std::string& event);
  void remove_listener(const std::string& event);
  bool listens_to(const std::string& event) const;
  // Runs the page's delivery function for one event; `payload_json` is a JSON text.
  void deliver(const std::string& event, const std::string& payload_json);

 private:
  void build(const ViewResources& resources);
  // Forgets the widgets (destroyed already, or about to be) and what hangs on them.
  void release_widgets();
  Error gone() const;
  static gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer self);
  static void on_destroyed(GtkWidget*, gpointer self);
  static gboolean on_delete(GtkWidget*, GdkEvent*, gpointer self);
  static gboolean on_button_press(GtkWidget*, GdkEventButton* event, gpointer self);
  static gboolean on_visibility(GtkWidget*, GdkEventVisibility* event, gpointer self);
  void update_covered();
  static gboolean on_decide_policy(WebKitWebView*, WebKitPolicyDecision*, WebKitPolicyDecisionType, gpointer self);
  static void on_load_changed(WebKitWebView*, WebKitLoadEvent, gpointer self);
  static void on_web_process_terminated(WebKitWebView*, WebKitWebProcessTerminationReason, gpointer self);
  static gboolean on_script_message(WebKitUserContentManager*, JSCValue*, WebKitScriptMessageReply*, gpointer self);

  std::string label_;
  config::WindowConfig config_;
  WindowHost& host_;
  std::string url_;
  bool shown_ = false;
  std::optional<std::pair<int, int>> position_;
  bool ignore_cursor_events_ = false;
  std::optional<bool> focusable_;
  GtkWindow* window_ = nullptr;
  GtkWidget* box_ = nullptr;
  WebKitWebView* view_ = nullptr;
  WebKitUserContentManager* content_ = nullptr;
  GdkEvent* last_press_ = nullptr;  // the latest button press on the page, for drags and popups
  std::map<std::string, int> listeners_;
  std::unique_ptr<StackCoverWatch> stack_watch_;
  std::unique_ptr<DeadWindowWatch> dead_watch_;
  bool obscured_ = false;         // the X server's visibility notices
  bool hidden_by_stack_ = false;  // the opaque windows stacked above
  bool covered_ = false;
};

}  // namespace nookling::shell::gtk
