#include "config/shell_permissions.h"

#include <algorithm>

#include "config/window_table.h"

namespace nookling::config {

ShellCommandTable resolved_shell_commands() {
  const std::vector<std::string> every_window{std::string(kManagerWindow), std::string(kPanelWindow),
                                              std::string(kPetWindow)};
  const std::vector<std::string> panel_only{std::string(kPanelWindow)};
  // Every window listens, emits and drags itself; only the panel reads the version, drives the
  // updater and restarts the process. Nothing else of the shell is open to a page.
  return {
      {"plugin:app|version", panel_only},
      {"plugin:event|emit", every_window},
      {"plugin:event|emit_to", every_window},
      {"plugin:event|listen", every_window},
      {"plugin:event|unlisten", every_window},
      {"plugin:process|restart", panel_only},
      {"plugin:resources|close", panel_only},
      {"plugin:updater|check", panel_only},
      {"plugin:updater|download", panel_only},
      {"plugin:updater|download_and_install", panel_only},
      {"plugin:updater|install", panel_only},
      {"plugin:window|start_dragging", every_window},
  };
}

Status check_shell_command(const ShellCommandTable& table, std::string_view command, std::string_view window_label) {
  const auto entry = table.find(command);
  if (entry != table.end() && std::ranges::find(entry->second, window_label) != entry->second.end()) return {};
  return fail("Command " + std::string(command) + " not allowed by ACL");
}

}  // namespace nookling::config
