/*
 * Checks a shared place's form and turns it into a PlaceChoice, or into nothing when a check
 * fails. Later steps rely on earlier ones, so types are known before values are read.
 */
#include "relay/places/place_rule.h"

#include "relay/cities/city_table.h"
#include "relay/core/request_rules.h"

namespace nookling::relay {

using nlohmann::json;

std::optional<PlaceChoice> checked_place(const json& p) {
  if (!p.is_object() || !has_only(p, {"cityId", "weather", "distance"})) return std::nullopt;
  if (!p.contains("cityId") || !p.contains("weather") || !p.contains("distance")) return std::nullopt;
  if (!p["weather"].is_boolean() || !p["distance"].is_boolean()) return std::nullopt;
  PlaceChoice choice{std::nullopt, p["weather"].get<bool>(), p["distance"].get<bool>()};
  if (p["cityId"].is_null()) {
    // Null with both flags false is the one valid way to stop sharing.
    if (choice.weather || choice.distance) return std::nullopt;
    return choice;
  }
  if (!is_text_within(p["cityId"], 1, kCityIdMax, false)) return std::nullopt;
  const auto& id = p["cityId"].get_ref<const std::string&>();
  if (!find_city(id)) return std::nullopt;
  choice.city = id;
  return choice;
}

}  // namespace nookling::relay
