#pragma once
// Menus as plain data: the program describes them, the shell builds them.
#include <string>
#include <vector>

namespace nookling::shell {

struct MenuEntry {
  enum class Kind {
    Item,      // plain text item; its id reaches the menu handler when chosen
    Submenu,   // titled group of `children`
    Undo, Redo, Cut, Copy, Paste, SelectAll,  // the toolkit's standard edit items
  };
  Kind kind = Kind::Item;
  std::string id;           // Item only
  std::string text;         // Item text or Submenu title; empty for the standard items
  std::string accelerator;  // Item only, e.g. "CmdOrCtrl+Shift+P"; empty for none
  std::vector<MenuEntry> children;  // Submenu only

  static MenuEntry item(std::string id, std::string text, std::string accelerator = {}) {
    return MenuEntry{Kind::Item, std::move(id), std::move(text), std::move(accelerator), {}};
  }
  static MenuEntry submenu(std::string title, std::vector<MenuEntry> children) {
    return MenuEntry{Kind::Submenu, {}, std::move(title), {}, std::move(children)};
  }
  static MenuEntry standard(Kind kind) { return MenuEntry{kind, {}, {}, {}, {}}; }
};

using Menu = std::vector<MenuEntry>;

}  // namespace nookling::shell
