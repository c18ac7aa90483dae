#pragma once
// A shell without a display, for unit tests: windows are records of their state, events and
// menu requests are recorded, and dispatch() runs queued work when the test asks.
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "src/shell/shell.h"

namespace nookling::testing {

class HeadlessWindow : public shell::Window {
 public:
  explicit HeadlessWindow(std::string label) : label_(std::move(label)) {}

  const std::string& label() const override { return label_; }
  Status show() override { return request("show", [&] { visible = true; }); }
  Status hide() override { return request("hide", [&] { visible = false; }); }
  Status set_focus() override { return request("focus", [&] { focused = true; }); }
  Status set_focusable(bool value) override { return request("focusable", [&] { focusable = value; }); }
  Status set_ignore_cursor_events(bool value) override {
    return request("ignore_cursor", [&] { ignore_cursor = value; });
  }
  Expected<std::optional<shell::Monitor>> current_monitor() override;
  Status set_position(double x, double y) override;
  Status popup_menu(const shell::Menu& menu, double x, double y) override;

  // State as the window would show it.
  bool visible = false;
  bool focused = false;
  bool focusable = true;
  bool ignore_cursor = false;
  std::optional<std::pair<double, double>> position;
  std::optional<shell::Monitor> monitor;
  std::vector<std::string> requests;  // every request in order: "show", "hide", ...
  std::optional<shell::Menu> last_popup;
  std::pair<double, double> last_popup_at{0, 0};

  // Makes the named request ("show", "hide", "focus", "focusable", "ignore_cursor",
  // "monitor", "position", "popup") fail with `text`.
  std::map<std::string, std::string> failures;

 private:
  Status request(const std::string& name, const std::function<void()>& apply);
  std::string label_;
};

struct EmittedEvent {
  std::string target;  // a window label, or "*" for every window
  std::string event;
  shell::Json payload;
};

class HeadlessShell : public shell::Shell {
 public:
  // Creates the three windows of the program, in table order.
  HeadlessShell();

  shell::Window* window_by_label(std::string_view label) override;
  HeadlessWindow& window(std::string_view label);
  void remove_window(std::string_view label);

  Status emit_to(std::string_view label, std::string_view event, const shell::Json& payload) override;
  Status emit_all(std::string_view event, const shell::Json& payload) override;
  void dispatch(std::function<void()> fn) override;

  Expected<std::filesystem::path> app_data_dir() override;
  Expected<std::filesystem::path> desktop_dir() override;

  Status set_app_menu(const shell::Menu& menu) override;
  Status create_tray(const std::string& tooltip, const shell::Menu& menu) override;
  void set_menu_handler(std::function<void(const std::string&)> handler) override;
  void exit(int status) override;
  void watch_sight(std::chrono::seconds away_after, std::function<void(const shell::SightChange&)> handler) override;

  // Test controls.
  std::vector<EmittedEvent> events() const;
  void clear_events();
  // Events whose name is `event`, in order.
  std::vector<EmittedEvent> events_named(std::string_view event) const;
  // Runs work posted through dispatch(); returns how many ran.
  int run_dispatched();
  void choose_menu_item(const std::string& id);
  // Hands a change to the handler watch_sight was given; false when nothing watches.
  bool report_sight(const shell::SightChange& change);

  std::optional<std::filesystem::path> data_dir;     // nullopt: app_data_dir() fails
  std::optional<std::filesystem::path> desktop;      // nullopt: desktop_dir() fails
  std::optional<std::string> emit_failure;           // set: emits fail with this text
  std::optional<shell::Menu> app_menu;
  std::optional<std::pair<std::string, shell::Menu>> tray;
  std::optional<int> exit_status;
  std::optional<std::chrono::seconds> sight_away_after;  // what watch_sight was given

 private:
  std::map<std::string, std::unique_ptr<HeadlessWindow>, std::less<>> windows_;
  mutable std::mutex mutex_;  // events and dispatch queue: emits may come from workers
  std::vector<EmittedEvent> events_;
  std::deque<std::function<void()>> queue_;
  std::function<void(const std::string&)> menu_handler_;
  std::function<void(const shell::SightChange&)> sight_handler_;
};

}  // namespace nookling::testing
