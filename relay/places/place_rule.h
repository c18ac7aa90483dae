#pragma once
// The form of a place a person shares ("place.set"): exactly {cityId, weather, distance},
// the city one of the table's ids or null, and nothing to share without a city.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

namespace nookling::relay {

inline constexpr std::size_t kCityIdMax = 32;  // UTF-16 code units

struct PlaceChoice {
  std::optional<std::string> city;  // none: the person stops sharing a city
  bool weather = false;             // the city's weather may be shown to the partner
  bool distance = false;            // asked for, but never offered (see place_set)
};

std::optional<PlaceChoice> checked_place(const nlohmann::json& candidate);

}  // namespace nookling::relay
