/*
 * Checks the form of the pet requests against the shared word tables and finds the growth a
 * decoration needs.
 */
#include "relay/pet/pet_rules.h"

#include <string>

#include "relay/status/profile_rules.h"
#include "relay/core/request_rules.h"

namespace nookling::relay::pet {

using nlohmann::json;

namespace {

// The order of the tests matters: indexing a const object needs the key to exist, and get_ref
// throws when the value is not a string.
template <std::size_t N>
bool is_word_member(const json& m, const char* key, const std::array<std::string_view, N>& words) {
  return m.contains(key) && m[key].is_string() && one_of(words, m[key].get_ref<const std::string&>());
}

}  // namespace

std::optional<std::int64_t> decoration_growth(std::string_view name) {
  for (const auto& decoration : kDecorations)
    if (decoration.name == name) return decoration.growth;
  return std::nullopt;
}

bool adopt_rule(const json& m) {
  return has_only(m, {"op", "rid", "kind", "name"}) && is_word_member(m, "kind", kKinds) && m.contains("name") &&
         is_text_within(m["name"], 1, kNameMax, true);
}

bool care_rule(const json& m) { return has_only(m, {"op", "rid", "kind"}) && is_word_member(m, "kind", kCareKinds); }

// A decoration is known when it has an entry, even one of 0 growth, hence has_value and not a test
// of the number. Whether the pet has grown enough is left to pet_decorate.
bool decorate_rule(const json& m) {
  return has_only(m, {"op", "rid", "decoration"}) && m.contains("decoration") && m["decoration"].is_string() &&
         decoration_growth(m["decoration"].get_ref<const std::string&>()).has_value();
}

}  // namespace nookling::relay::pet
