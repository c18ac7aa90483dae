#pragma once
// The tray menu, the application menu, the pet's context menu and their one handler.
#include <string>

#include "src/main/app.h"
#include "src/shell/menu.h"

namespace nookling {

shell::Menu tray_menu();
// The tray icon's tooltip: the product name.
std::string tray_tooltip();
shell::Menu app_menu();
shell::Menu pet_context_menu();

// Every chosen item of every menu arrives here by id; errors of the actions are dropped.
void handle_menu_event(App& app, const std::string& id);

}  // namespace nookling
