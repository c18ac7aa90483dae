/*
 * Holds the city rows in a constant array built into the program and finds a city by comparing ids
 * from the first row on.
 */
#include "relay/cities/city_table.h"

#include <algorithm>

namespace nookling::relay {

namespace {

constexpr City kCities[] = {
#include "relay/cities/city_rows.inc"
};

}  // namespace

std::span<const City> city_table() { return kCities; }

const City* find_city(std::string_view id) {
  auto found = std::find_if(std::begin(kCities), std::end(kCities), [&](const City& city) { return city.id == id; });
  return found == std::end(kCities) ? nullptr : found;
}

}  // namespace nookling::relay
