/*
 * Puts a logging layer over the headless shell and its windows and turns menus into text that
 * tests can compare. Overridden shell requests and wrapped window requests pass through
 * RecordingShell::note before they are forwarded, so a single log holds the order across both.
 * Windows come wrapped from window_by_label, and the wrappers live in the shell until drop_window.
 */
#include "tests/main/recording_shell.h"

namespace nookling::testing {

// Adds the window's label, so show() on "pet" is logged as "pet:show" in the shell's shared log.
void LoggingWindow::note(const std::string& request) { shell_.note(label() + ":" + request); }

Status LoggingWindow::show() {
  // Logging comes before forwarding here and in the methods below, so a request that fails is
  // still in the log.
  note("show");
  return inner_.show();
}

Status LoggingWindow::hide() {
  note("hide");
  return inner_.hide();
}

Status LoggingWindow::set_focus() {
  note("focus");
  return inner_.set_focus();
}

Status LoggingWindow::set_focusable(bool focusable) {
  // The argument is not part of the entry: true and false both log "focusable".
  note("focusable");
  return inner_.set_focusable(focusable);
}

Status LoggingWindow::set_ignore_cursor_events(bool ignore) {
  note("ignore_cursor");
  return inner_.set_ignore_cursor_events(ignore);
}

Expected<std::optional<shell::Monitor>> LoggingWindow::current_monitor() {
  note("monitor");
  return inner_.current_monitor();
}

Status LoggingWindow::set_position(double x, double y) {
  note("position");
  return inner_.set_position(x, y);
}

Status LoggingWindow::popup_menu(const shell::Menu& menu, double x, double y) {
  note("popup");
  return inner_.popup_menu(menu, x, y);
}

void RecordingShell::note(const std::string& entry) {
  // The entry is stored before the callback runs, so on_request already finds it at the end of the
  // log.
  log.push_back(entry);
  // Calling an empty std::function throws, hence the test.
  if (on_request) on_request(entry);
}

shell::Window* RecordingShell::window_by_label(std::string_view label) {
  // The qualified call reaches the base lookup; an unqualified one would recurse into this
  // override. A null result stays null through the cast.
  auto* inner = dynamic_cast<HeadlessWindow*>(HeadlessShell::window_by_label(label));
  if (!inner) return nullptr;
  auto it = wrappers_.find(label);
  // One wrapper per label is made on first use and then reused, so repeated lookups give the same
  // pointer until drop_window.
  if (it == wrappers_.end())
    it = wrappers_.emplace(std::string(label), std::make_unique<LoggingWindow>(*this, *inner)).first;
  return it->second.get();
}

void RecordingShell::drop_window(std::string_view label) {
  // The wrapper holds a reference to the headless window, so it goes before the window does.
  // Pointers obtained earlier from window_by_label are invalid afterwards.
  if (auto it = wrappers_.find(label); it != wrappers_.end()) wrappers_.erase(it);
  remove_window(label);
}

Status RecordingShell::emit_to(std::string_view label, std::string_view event, const shell::Json& payload) {
  note("emit:" + std::string(label) + ":" + std::string(event));
  return HeadlessShell::emit_to(label, event, payload);
}

Status RecordingShell::emit_all(std::string_view event, const shell::Json& payload) {
  note("emit:*:" + std::string(event));
  return HeadlessShell::emit_all(event, payload);
}

Expected<std::filesystem::path> RecordingShell::app_data_dir() {
  note("app_data_dir");
  return HeadlessShell::app_data_dir();
}

Status RecordingShell::set_app_menu(const shell::Menu& menu) {
  note("set_app_menu");
  // A configured failure returns after logging but before the base call, so the headless shell
  // never receives the menu. create_tray follows the same pattern.
  if (app_menu_failure) return fail(*app_menu_failure);
  return HeadlessShell::set_app_menu(menu);
}

Status RecordingShell::create_tray(const std::string& tooltip, const shell::Menu& menu) {
  note("create_tray");
  if (tray_failure) return fail(*tray_failure);
  return HeadlessShell::create_tray(tooltip, menu);
}

void RecordingShell::set_menu_handler(std::function<void(const std::string&)> handler) {
  note("set_menu_handler");
  HeadlessShell::set_menu_handler(std::move(handler));
}

void RecordingShell::exit(int status) {
  note("exit");
  HeadlessShell::exit(status);
}

}  // namespace nookling::testing

namespace nookling::testing {

namespace {

const char* standard_name(shell::MenuEntry::Kind kind) {
  using Kind = shell::MenuEntry::Kind;
  switch (kind) {
    case Kind::Undo: return "undo";
    case Kind::Redo: return "redo";
    case Kind::Cut: return "cut";
    case Kind::Copy: return "copy";
    case Kind::Paste: return "paste";
    case Kind::SelectAll: return "select-all";
    default: return "?";
  }
}

// Walks the tree depth first, a submenu's title before its children, with two more spaces per
// level. A submenu "Edit" holding Copy gives `> "Edit"` and then `  [copy]`.
void describe(const shell::Menu& menu, const std::string& indent, std::vector<std::string>& lines) {
  using Kind = shell::MenuEntry::Kind;
  for (const auto& entry : menu) {
    switch (entry.kind) {
      case Kind::Item: {
        std::string line = indent + entry.id + " \"" + entry.text + "\"";
        // Without an accelerator the line ends at the closing quote, with no trailing space.
        if (!entry.accelerator.empty()) line += " " + entry.accelerator;
        lines.push_back(line);
        break;
      }
      case Kind::Submenu:
        lines.push_back(indent + "> \"" + entry.text + "\"");
        describe(entry.children, indent + "  ", lines);
        break;
      default: {
        // Standard items carry nothing of the program's own; show it when they do.
        std::string line = indent + "[" + standard_name(entry.kind) + "]";
        if (!entry.id.empty() || !entry.text.empty() || !entry.accelerator.empty() || !entry.children.empty())
          line += " with own content";
        lines.push_back(line);
      }
    }
  }
}

}  // namespace

std::vector<std::string> menu_lines(const shell::Menu& menu) {
  std::vector<std::string> lines;
  describe(menu, "", lines);
  return lines;
}

}  // namespace nookling::testing
