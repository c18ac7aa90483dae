#pragma once
// The shared pet's vocabulary and rules of growth: what the panel sends and what the house
// unlocks at which growth.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/pet_table.h"
#include "protocol/text_limits.h"

namespace nookling::relay::pet {

// The kinds, cares and decorations with their growth, from config/shared/pet.json.
inline constexpr const auto& kKinds = protocol::kPetKinds;
inline constexpr const auto& kCareKinds = protocol::kPetCareKinds;
inline constexpr std::size_t kNameMax = protocol::kPetNameMax;  // UTF-16 code units after trimming
inline constexpr const auto& kDecorations = protocol::kPetDecorations;

// Each care grows the pet by one point: both partners caring fully give eight a day.
inline constexpr std::int64_t kCareGrowth = 1;
// The daily photo needs this much growth; the album keeps the latest photos, oldest going first.
inline constexpr std::int64_t kPhotoGrowth = protocol::kPetPhotoGrowth;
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
