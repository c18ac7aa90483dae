/*
 * Scans JSON text for its nesting depth without parsing it, and writes JSON values as compact
 * text.
 */
#include "base/json_text.h"

namespace nookling {

bool nests_within(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : text) {
    if (in_string) {
      if (escaped) escaped = false;
      else if (c == '\\') escaped = true;
      else if (c == '"') in_string = false;
    } else if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // With a limit of 2, the third bracket of "[[[" makes the depth 3 and ends the scan.
      if (++depth > limit) return false;
    } else if ((c == ']' || c == '}') && depth > 0) {
      // Reached only above 0: the count is unsigned and would wrap on an unmatched closer.
      --depth;
    }
  }
  return true;
}

bool starts_with_byte_order_mark(std::string_view text) { return text.starts_with("\xEF\xBB\xBF"); }

bool is_admissible_json_text(std::string_view text) {
  return !starts_with_byte_order_mark(text) && nests_within(text);
}

std::string json_text(const nlohmann::json& value) {
  // Without the replace handler, dump throws on text that is not UTF-8.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string json_script_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

}  // namespace nookling
