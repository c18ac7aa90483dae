#pragma once
// Builds GTK menus from the program's menu data. Chosen items report their id to `on_item`;
// the standard edit items act on the focused web view by themselves.
#include <functional>
#include <string>

#include <gtk/gtk.h>

#include "base/expected.h"
#include "src/shell/menu.h"

namespace nookling::shell::gtk {

struct MenuActions {
  std::function<void(const std::string& id)> on_item;
  // The web view the standard edit items act on (nullptr: none).
  std::function<GtkWidget*()> edit_target;
  // Accelerators are added here when set (the application menu); popups and the tray have none.
  GtkAccelGroup* accel_group = nullptr;
};

// Fills `shell` (a GtkMenu or GtkMenuBar) with `menu`.
Status fill_menu(GtkMenuShell* shell, const Menu& menu, const MenuActions& actions);

}  // namespace nookling::shell::gtk
