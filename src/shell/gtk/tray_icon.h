#pragma once
// The notification-area icon (StatusNotifier through ayatana-appindicator) with its menu.
#include <filesystem>
#include <string>

#include <gtk/gtk.h>

#include "base/expected.h"

namespace nookling::shell::gtk {

// Shows an indicator with the icon file, the title (shown as its tooltip where the host does)
// and `menu`, which it keeps. `id` names the indicator on the session bus.
Status show_tray_icon(const std::string& id, const std::filesystem::path& icon_file, const std::string& title,
                      GtkWidget* menu);

}  // namespace nookling::shell::gtk
