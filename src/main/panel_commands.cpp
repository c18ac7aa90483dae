// Bringing the interaction panel to the front, optionally at one of its sections. Nothing here
// reports an error: a panel that cannot be shown simply stays as it was.
#include <algorithm>

#include "src/main/commands.h"

namespace nookling {

void open_panel(shell::Shell& shell) {
  shell::Window* panel = shell.window_by_label(kPanelWindow);
  if (!panel) return;
  (void)panel->show();
  // Focus even when showing failed: the window may already be on screen.
  (void)panel->set_focus();
}

void open_section(shell::Shell& shell, const std::string& section) {
  if (std::find(sections::kAll.begin(), sections::kAll.end(), section) == sections::kAll.end()) return;
  open_panel(shell);
  (void)shell.emit_to(kPanelWindow, events::kNavigate, Json(section));
}

}  // namespace nookling
