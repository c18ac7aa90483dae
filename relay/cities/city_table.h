#pragma once
// The cities a person may share, generated at build time from config/shared/cities.json (the
// table the panel lists): each id with the coordinates the weather is asked for.
#include <span>
#include <string_view>

namespace nookling::relay {

struct City {
  std::string_view id;
  double latitude;   // degrees, north positive
  double longitude;  // degrees, east positive
};

// Every city, in the table's order.
std::span<const City> city_table();
// The city with exactly this id, or null.
const City* find_city(std::string_view id);

}  // namespace nookling::relay
