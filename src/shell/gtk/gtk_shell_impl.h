#pragma once
// The GTK shell's implementation: owns the windows and carries the pages' calls to the shared
// router (src/shell/page_calls.h) and its events to the pages.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/shell/gtk/away_watch.h"
#include "src/shell/gtk/gtk_shell.h"
#include "src/shell/gtk/main_loop_queue.h"
#include "src/shell/gtk/screen_lock_watch.h"
#include "src/shell/gtk/web_view_window.h"
#include "src/shell/page_calls.h"
#include "src/shell/shell.h"

namespace nookling::shell::gtk {

class GtkShellImpl final : public GtkShell, private WindowHost, private PageHost {
 public:
  explicit GtkShellImpl(ShellOptions options);
  ~GtkShellImpl() override;

  void set_command_handler(std::function<bool(CommandCall)> handler) override;
  void set_facilities(ShellFacilities* facilities) override { router_.set_facilities(facilities); }
  void set_window_event_handler(std::function<bool(const std::string& label, WindowEvent)> handler) override;
  Status create_windows() override;
  int run() override;

  // Shell
  Window* window_by_label(std::string_view label) override;
  Status emit_to(std::string_view label, std::string_view event, const Json& payload) override;
  Status emit_all(std::string_view event, const Json& payload) override;
  void dispatch(std::function<void()> fn) override;
  Expected<std::filesystem::path> app_data_dir() override;
  Expected<std::filesystem::path> desktop_dir() override;
  Status set_app_menu(const Menu& menu) override;
  Status create_tray(const std::string& tooltip, const Menu& menu) override;
  void set_menu_handler(std::function<void(const std::string& id)> handler) override;
  void exit(int status) override;
  void watch_sight(std::chrono::seconds away_after, std::function<void(const SightChange&)> handler) override;

 private:
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // WindowHost
  bool on_close_request(WebViewWindow& window) override;
  void on_script_message(WebViewWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) override;
  void on_item_chosen(const std::string& id) override;
  void on_new_window_request(WebViewWindow& window, const std::string& uri) override;
  void on_covered(WebViewWindow& window, bool covered) override;
  void on_window_gone(WebViewWindow& window) override;

  // PageHost
  void listen(std::string_view label, const std::string& event) override;
  void unlisten(std::string_view label, const std::string& event) override;
  void deliver_to(std::string_view label, const std::string& event, const std::string& payload_json) override;
  void deliver_to_all(const std::string& event, const std::string& payload_json) override;
  Status start_dragging(std::string_view label) override;

  WebViewWindow* find(std::string_view label);
  ViewResources view_resources(const config::WindowConfig& config) const;
  // Makes every window destroyed from outside again (from the main loop's idle time).
  void rebuild_gone_windows();

  ShellOptions options_;
  std::thread::id main_thread_;
  MainLoopQueue queue_;
  WebKitWebContext* context_ = nullptr;
  WebKitSettings* view_settings_ = nullptr;  // shared by every view of the shared web process
  // Set where the opaque views paint on the CPU: translucent windows composite, in a process of
  // their own (view_settings.h).
  WebKitSettings* translucent_settings_ = nullptr;
  std::vector<std::unique_ptr<WebViewWindow>> windows_;  // table order
  PageCallRouter router_;
  std::function<bool(const std::string&, WindowEvent)> window_event_handler_;
  std::function<void(const std::string&)> menu_handler_;
  GtkWidget* menu_bar_ = nullptr;
  Menu app_menu_;  // put on the panel again when its window is made anew
  guint rebuild_source_ = 0;
  int exit_status_ = 0;
  int tray_count_ = 0;
  std::function<void(const SightChange&)> sight_handler_;
  std::unique_ptr<ScreenLockWatch> lock_watch_;
  std::unique_ptr<AwayWatch> away_watch_;
};

}  // namespace nookling::shell::gtk
