#include "relay/storage/stored_json.h"

#include "relay/core/relay_log.h"
#include "base/json_text.h"

namespace nookling::relay {

Expected<nlohmann::json> read_stored_json(std::string_view text, StoredShape shape, std::string_view what) {
  nlohmann::json value = parse_json_text(text);
  if (shape == StoredShape::kObject ? value.is_object() : value.is_array()) return value;
  std::string why = "damaged stored record: " + std::string(what);
  log_line(why);
  return fail(std::move(why));
}

nlohmann::json stored_json_or_null(std::string_view text, StoredShape shape, std::string_view what) {
  auto value = read_stored_json(text, shape, what);
  return value ? std::move(value).value() : nlohmann::json();
}

Expected<std::vector<std::string>> read_stored_strings(std::string_view text, std::string_view what) {
  auto list = read_stored_json(text, StoredShape::kArray, what);
  if (!list) return fail(list.error());
  std::vector<std::string> strings;
  for (const auto& item : list.value())
    if (item.is_string()) strings.push_back(item.get<std::string>());
  return strings;
}

}  // namespace nookling::relay
