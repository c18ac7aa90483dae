/*
 * Wraps the JSON library's parser and serializer so that neither malformed text nor invalid UTF-8
 * raises an exception.
 */
#include "src/base/json_text.h"

namespace nookling {

nlohmann::json parse_json_text(std::string_view text) {
  return nlohmann::json::parse(text, nullptr, /*allow_exceptions=*/false);
}

std::string json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace nookling
