#pragma once
// The headless shell with one log across the shell and its windows, so tests can check the
// order of everything the program asked for, plus failures for the menu and tray requests.
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/headless_shell.h"
#include "tests/support/temp_dir.h"

namespace nookling::testing {

class RecordingShell;

// Forwards to a headless window and logs each request as "<label>:<request>".
class LoggingWindow : public shell::Window {
 public:
  LoggingWindow(RecordingShell& shell, HeadlessWindow& inner) : shell_(shell), inner_(inner) {}

  const std::string& label() const override { return inner_.label(); }
  Status show() override;
  Status hide() override;
  Status set_focus() override;
  Status set_focusable(bool focusable) override;
  Status set_ignore_cursor_events(bool ignore) override;
  Expected<std::optional<shell::Monitor>> current_monitor() override;
  Status set_position(double x, double y) override;
  Status popup_menu(const shell::Menu& menu, double x, double y) override;

 private:
  void note(const std::string& request);
  RecordingShell& shell_;
  HeadlessWindow& inner_;
};

class RecordingShell : public HeadlessShell {
 public:
  shell::Window* window_by_label(std::string_view label) override;
  void drop_window(std::string_view label);

  Status emit_to(std::string_view label, std::string_view event, const shell::Json& payload) override;
  Status emit_all(std::string_view event, const shell::Json& payload) override;
  Expected<std::filesystem::path> app_data_dir() override;
  Status set_app_menu(const shell::Menu& menu) override;
  Status create_tray(const std::string& tooltip, const shell::Menu& menu) override;
  void set_menu_handler(std::function<void(const std::string&)> handler) override;
  void exit(int status) override;

  void note(const std::string& entry);

  // Every request in order: "app_data_dir", "pet:hide", "emit:*:opacity", "create_tray", ...
  std::vector<std::string> log;
  // Called with each entry just before the request is carried out.
  std::function<void(const std::string&)> on_request;
  std::optional<std::string> app_menu_failure;
  std::optional<std::string> tray_failure;

 private:
  std::map<std::string, std::unique_ptr<LoggingWindow>, std::less<>> wrappers_;
};


}  // namespace nookling::testing

namespace nookling::testing {

// A menu as text lines, one per entry, submenu children indented: `id "text" accelerator`,
// `> "title"` for a submenu, `[copy]` and the like for the standard edit items.
std::vector<std::string> menu_lines(const shell::Menu& menu);

}  // namespace nookling::testing
