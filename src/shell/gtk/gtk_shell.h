#pragma once
// The window shell on GTK 3 + WebKitGTK: the program's windows with their web views, the
// pages' script bridge, events, menus, the tray icon, folders and the main loop.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "src/shell/gtk/main_loop_queue.h"
#include "src/shell/gtk/shell_options.h"
#include "src/shell/gtk/web_view_window.h"
#include "src/shell/shell.h"

namespace nookling::shell::gtk {

class GtkShell final : public Shell, private WindowHost {
 public:
  // Opens the display and prepares the web runtime. Fails when there is no display.
  static Expected<std::unique_ptr<GtkShell>> create(ShellOptions options);
  ~GtkShell() override;

  // The program's handler of every call that is not a "plugin:" shell command; returns false
  // for a name it does not know.
  void set_command_handler(std::function<bool(CommandCall)> handler);
  // Returns true when the event's default action must not happen (a refused close).
  void set_window_event_handler(std::function<bool(const std::string& label, WindowEvent)> handler);

  // Creates every window of the table, in table order, each loading its page.
  Status create_windows();
  // Runs the main loop until exit(); returns the status exit() was given.
  int run();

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

 private:
  explicit GtkShell(ShellOptions options);
  bool on_main_thread() const { return std::this_thread::get_id() == main_thread_; }

  // WindowHost
  bool on_close_request(WebViewWindow& window) override;
  void on_script_message(WebViewWindow& window, JSCValue* message, WebKitScriptMessageReply* reply) override;
  void on_item_chosen(const std::string& id) override;

  using Answer = std::function<void(Expected<Json>)>;
  void run_shell_command(WebViewWindow& caller, const std::string& name, const Json& args, const Answer& answer);
  void deliver_to(const std::string& label, const std::string& event, const std::string& payload_json);
  void deliver_to_all(const std::string& event, const std::string& payload_json);
  WebViewWindow* find(std::string_view label);

  ShellOptions options_;
  std::thread::id main_thread_;
  MainLoopQueue queue_;
  WebKitWebContext* context_ = nullptr;
  std::vector<std::unique_ptr<WebViewWindow>> windows_;  // table order
  std::function<bool(CommandCall)> command_handler_;
  std::function<bool(const std::string&, WindowEvent)> window_event_handler_;
  std::function<void(const std::string&)> menu_handler_;
  GtkWidget* menu_bar_ = nullptr;
  int exit_status_ = 0;
  int tray_count_ = 0;
};

}  // namespace nookling::shell::gtk
