/*
 * Splits the text at each "+" and translates it part by part. Modifiers are collected in the order
 * written, and exactly one other part, the key, must come last. An empty part, a second key or a
 * missing key fails with the whole input quoted.
 */
#include "src/shell/gtk/accelerator.h"

#include <cctype>
#include <string>

namespace nookling::shell::gtk {

namespace {
std::string lower(std::string_view text) {
  std::string out(text);
  for (auto& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// Modifier names in GTK's notation; empty when `name` is not a modifier.
std::string modifier(const std::string& name) {
  if (name == "cmdorctrl" || name == "commandorcontrol" || name == "ctrl" || name == "control") return "<Primary>";
  if (name == "shift") return "<Shift>";
  if (name == "alt" || name == "option") return "<Alt>";
  if (name == "super" || name == "meta" || name == "cmd" || name == "command") return "<Super>";
  return {};
}
}  // namespace

Expected<std::string> to_gtk_accelerator(std::string_view accelerator) {
  std::string modifiers;
  std::string key;
  std::size_t start = 0;
  // "<=" gives a trailing "+" one more round: "Ctrl+" has length 5, start becomes 5, and the empty
  // part found there is refused. Empty input fails the same way.
  while (start <= accelerator.size()) {
    auto end = accelerator.find('+', start);
    if (end == std::string_view::npos) end = accelerator.size();
    auto part = accelerator.substr(start, end - start);
    start = end + 1;
    if (part.empty()) return fail("invalid accelerator: " + std::string(accelerator));
    if (auto mod = modifier(lower(part)); !mod.empty()) {
      if (!key.empty()) return fail("invalid accelerator: " + std::string(accelerator));
      modifiers += mod;
      continue;
    }
    if (!key.empty()) return fail("invalid accelerator: " + std::string(accelerator));
    // Single characters are lowered, longer key names keep their case: "Alt+F5" gives "<Alt>F5".
    key = part.size() == 1 ? lower(part) : std::string(part);
  }
  if (key.empty()) return fail("invalid accelerator: " + std::string(accelerator));
  return modifiers + key;
}

}  // namespace nookling::shell::gtk
