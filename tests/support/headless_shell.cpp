/*
 * Each window call is noted under a short name, then either fails with the text a test stored for
 * that name or changes the window's public fields. Emits are appended to one list that tests read
 * back as copies, and dispatched work waits in a queue until run_dispatched() is called. Menu and
 * sight handlers are stored the same way and run on the caller's thread when a test calls
 * choose_menu_item() or report_sight(). The mutex covers the event list and the queue; windows,
 * menus and handlers are used without it.
 */
#include "tests/support/headless_shell.h"

#include <stdexcept>

namespace nookling::testing {

// The name is recorded before the failure lookup, so a request made to fail still appears in
// `requests`. On failure `apply` is not run and the window's fields keep their old values.
Status HeadlessWindow::request(const std::string& name, const std::function<void()>& apply) {
  requests.push_back(name);
  if (auto it = failures.find(name); it != failures.end()) return fail(it->second);
  apply();
  return {};
}

// Returns a value rather than changing state, so it repeats the steps of request() instead of
// calling it. An unset `monitor` is a success holding nullopt, which differs from a failure.
Expected<std::optional<shell::Monitor>> HeadlessWindow::current_monitor() {
  requests.push_back("monitor");
  if (auto it = failures.find("monitor"); it != failures.end()) return fail(it->second);
  return monitor;
}

Status HeadlessWindow::set_position(double x, double y) {
  return request("position", [&] { position = {x, y}; });
}

Status HeadlessWindow::popup_menu(const shell::Menu& menu, double x, double y) {
  return request("popup", [&] {
    last_popup = menu;
    last_popup_at = {x, y};
  });
}

HeadlessShell::HeadlessShell() {
  for (const char* label : {"manager", "panel", "pet"})
    windows_.emplace(label, std::make_unique<HeadlessWindow>(label));
}

shell::Window* HeadlessShell::window_by_label(std::string_view label) {
  auto it = windows_.find(label);
  return it == windows_.end() ? nullptr : it->second.get();
}

HeadlessWindow& HeadlessShell::window(std::string_view label) {
  auto it = windows_.find(label);
  if (it == windows_.end()) throw std::out_of_range("no window " + std::string(label));
  return *it->second;
}

// Destroys the window, so pointers and references obtained earlier for this label dangle. An
// unknown label is ignored.
void HeadlessShell::remove_window(std::string_view label) {
  if (auto it = windows_.find(label); it != windows_.end()) windows_.erase(it);
}

Status HeadlessShell::emit_to(std::string_view label, std::string_view event, const shell::Json& payload) {
  std::lock_guard lock(mutex_);
  // A failed emit leaves no event behind, unlike a failed window request, which is still recorded.
  if (emit_failure) return fail(*emit_failure);
  events_.push_back({std::string(label), std::string(event), payload});
  return {};
}

Status HeadlessShell::emit_all(std::string_view event, const shell::Json& payload) {
  std::lock_guard lock(mutex_);
  if (emit_failure) return fail(*emit_failure);
  events_.push_back({"*", std::string(event), payload});
  return {};
}

void HeadlessShell::dispatch(std::function<void()> fn) {
  std::lock_guard lock(mutex_);
  queue_.push_back(std::move(fn));
}

int HeadlessShell::run_dispatched() {
  int ran = 0;
  for (;;) {
    std::function<void()> fn;
    {
      // The lock ends with this block, before fn() runs. Work may therefore call dispatch() or
      // emit without deadlocking on the mutex, and whatever it queues is run and counted in the
      // same call.
      std::lock_guard lock(mutex_);
      if (queue_.empty()) return ran;
      fn = std::move(queue_.front());
      queue_.pop_front();
    }
    fn();
    ++ran;
  }
}

Expected<std::filesystem::path> HeadlessShell::app_data_dir() {
  if (!data_dir) return fail("no application data folder");
  return *data_dir;
}

Expected<std::filesystem::path> HeadlessShell::desktop_dir() {
  if (!desktop) return fail("no desktop folder");
  return *desktop;
}

Status HeadlessShell::set_app_menu(const shell::Menu& menu) {
  app_menu = menu;
  return {};
}

Status HeadlessShell::create_tray(const std::string& tooltip, const shell::Menu& menu) {
  tray = {tooltip, menu};
  return {};
}

void HeadlessShell::set_menu_handler(std::function<void(const std::string&)> handler) {
  menu_handler_ = std::move(handler);
}

void HeadlessShell::choose_menu_item(const std::string& id) {
  if (menu_handler_) menu_handler_(id);
}

void HeadlessShell::exit(int status) { exit_status = status; }

void HeadlessShell::watch_sight(std::chrono::seconds away_after, std::function<void(const shell::SightChange&)> handler) {
  sight_away_after = away_after;
  sight_handler_ = std::move(handler);
}

bool HeadlessShell::report_sight(const shell::SightChange& change) {
  if (!sight_handler_) return false;
  sight_handler_(change);
  return true;
}

std::vector<EmittedEvent> HeadlessShell::events() const {
  std::lock_guard lock(mutex_);
  return events_;
}

void HeadlessShell::clear_events() {
  std::lock_guard lock(mutex_);
  events_.clear();
}

std::vector<EmittedEvent> HeadlessShell::events_named(std::string_view event) const {
  std::lock_guard lock(mutex_);
  std::vector<EmittedEvent> found;
  for (const auto& e : events_)
    if (e.event == event) found.push_back(e);
  return found;
}

}  // namespace nookling::testing
