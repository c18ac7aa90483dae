#pragma once
// The setup step that runs once the windows exist, and the window-event handler.
#include <string>

#include "src/main/app.h"
#include "src/shell/shell.h"

namespace nookling {

// Data directory, settings, Runtime (registered into app.runtime), pet window state and
// placement, the start record, menus and tray, and the figures' motion tracker (registered into
// app.motion). An error ends start-up.
Status setup_app(App& app, const std::string& profile);

// Returns true when the shell must refuse the event's default action (every close request).
bool handle_window_event(shell::Shell& shell, std::string_view label, shell::WindowEvent event);

}  // namespace nookling
