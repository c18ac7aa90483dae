#pragma once
// JSON text that crosses the program's border: pages' calls, relay frames, local files, the
// stored device record. Read here, in one way, and written here, in one way.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace nookling {

// One JSON value with only JSON white space around it. Anything else gives a discarded value
// (is_discarded()).
nlohmann::json parse_json_text(std::string_view text);

// Compact text; members in ascending key order; text that is not UTF-8 is repaired (U+FFFD).
std::string json_text(const nlohmann::json& value);

}  // namespace nookling
