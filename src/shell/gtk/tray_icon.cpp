#include "src/shell/gtk/tray_icon.h"

#include <libayatana-appindicator/app-indicator.h>

namespace nookling::shell::gtk {

Status show_tray_icon(const std::string& id, const std::filesystem::path& icon_file, const std::string& title,
                      GtkWidget* menu) {
  // The indicator finds the icon by name in the folder we give it.
  std::string icon_name = icon_file.stem().string();
  std::string folder = icon_file.parent_path().string();
  AppIndicator* indicator =
      app_indicator_new_with_path(id.c_str(), icon_name.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS, folder.c_str());
  if (!indicator) return fail("failed to create the tray icon");
  app_indicator_set_title(indicator, title.c_str());
  app_indicator_set_icon_full(indicator, icon_name.c_str(), title.c_str());
  gtk_widget_show_all(menu);
  app_indicator_set_menu(indicator, GTK_MENU(menu));
  app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
  // The icon stays until the process ends: the indicator is deliberately never released.
  return {};
}

}  // namespace nookling::shell::gtk
