#include "config/window_table.h"

#include <string>

namespace nookling::config {
namespace {

// Each window loads a page of its own, which carries only that window's code; the address
// also carries the window's label as `view`. The panel's is the start page.
std::string window_page(std::string_view file, std::string_view label) {
  return std::string(file) + "?view=" + std::string(label);
}

}  // namespace

std::vector<WindowConfig> window_table(std::string_view product_name) {
  WindowConfig manager;  // the session window: never shown
  manager.label = kManagerWindow;
  manager.page = window_page("session.html", kManagerWindow);
  manager.title = "联机管理";
  manager.width = 100, manager.height = 100;
  manager.visible = false;
  manager.skip_taskbar = true;

  WindowConfig panel;
  panel.label = kPanelWindow;
  panel.page = window_page("index.html", kPanelWindow);
  panel.title = product_name;
  panel.width = 570, panel.height = 770;
  panel.min_size = {500, 650};

  WindowConfig pet;  // frameless and transparent: only the pet's page is seen
  pet.label = kPetWindow;
  pet.page = window_page("pet.html", kPetWindow);
  pet.title = "桌宠";
  pet.width = 240, pet.height = 250;
  pet.visible = false;
  pet.decorations = false;
  pet.transparent = true;
  pet.always_on_top = true;
  pet.skip_taskbar = true;
  pet.resizable = false;
  pet.focus = false;

  return {manager, panel, pet};
}

bool is_valid_window_label(std::string_view label) {
  if (label.empty()) return false;
  for (const char c : label) {
    const bool allowed = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
                         c == '/' || c == ':' || c == '_';
    if (!allowed) return false;
  }
  return true;
}

}  // namespace nookling::config
