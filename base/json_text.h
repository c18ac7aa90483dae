#pragma once
// JSON text that crosses the program's border: relay frames, pages' calls, local files, the
// stored device record. It is read here, in one way, so that every value the program holds
// nests at most kJsonTextNestingMax deep; the writer (and the parser's own destructor) recurse once
// per level, so no value from outside can exhaust a thread's stack.
#include <cstddef>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nookling {

// Deeper than any record the program or the relay service writes.
inline constexpr std::size_t kJsonTextNestingMax = 128;

// True when no array or object in the text nests deeper than `limit` (brackets inside strings
// do not count). Counts only: the text need not be valid JSON.
bool nests_within(std::string_view text, std::size_t limit = kJsonTextNestingMax);

// A byte-order mark is not JSON white space, though the parser would skip it.
bool starts_with_byte_order_mark(std::string_view text);

// True when the text may go to a parser: no byte-order mark, nesting within kJsonTextNestingMax.
bool is_admissible_json_text(std::string_view text);

// One JSON value with only JSON white space (space, tab, line feed, carriage return) around
// it, nesting at most kJsonTextNestingMax deep. Anything else gives a discarded value (is_discarded()).
template <class Json = nlohmann::json>
Json parse_json_text(std::string_view text) {
  if (!is_admissible_json_text(text)) return Json(Json::value_t::discarded);
  return Json::parse(text, nullptr, /*allow_exceptions=*/false);
}

// Compact text; members in ascending key order; text that is not UTF-8 is repaired (U+FFFD).
std::string json_text(const nlohmann::json& value);
// The same with every character beyond ASCII escaped (\uXXXX): safe to place in script source
// as it stands, whatever line separators the text holds.
std::string json_script_text(const nlohmann::json& value);

}  // namespace nookling
