#pragma once
// The shared pet's vocabulary and rules of growth: what the panel sends and what the house
// unlocks at which growth.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/text_limits.h"

namespace nookling::relay::pet {

inline constexpr std::array<std::string_view, 2> kKinds{"cat", "dog"};
inline constexpr std::array<std::string_view, 4> kCareKinds{"feed", "play", "clean", "sleep"};
inline constexpr std::size_t kNameMax = protocol::kPetNameMax;  // UTF-16 code units after trimming

struct Decoration {
  std::string_view name;
  std::int64_t growth;  // experience needed to wear it
};
inline constexpr std::array<Decoration, 3> kDecorations{{{"none", 0}, {"collar", 10}, {"scarf", 20}}};

// Each care grows the pet by one point: both partners caring fully give eight a day.
inline constexpr std::int64_t kCareGrowth = 1;
// The daily photo needs this much growth; the album keeps the latest photos, oldest going first.
inline constexpr std::int64_t kPhotoGrowth = 5;
inline constexpr std::int64_t kPhotosMax = 12;
// The album's bytes in a `state`, the newest kept: all twelve fit with both profiles at their longest.
inline constexpr std::size_t kPhotoListBytesMax = 16 * 1024;

// The growth a decoration needs, or nullopt for a word that is no decoration.
std::optional<std::int64_t> decoration_growth(std::string_view name);

// The catalogue's forms of the pet requests.
bool adopt_rule(const nlohmann::json& m);
bool care_rule(const nlohmann::json& m);
bool decorate_rule(const nlohmann::json& m);

}  // namespace nookling::relay::pet
