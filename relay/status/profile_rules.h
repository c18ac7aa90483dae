#pragma once
// The shared status of one person: its vocabulary, its default and when it counts as busy.
#include <array>
#include <cstdint>
#include <string_view>

#include <nlohmann/json.hpp>

#include "protocol/profile_words.h"
#include "protocol/text_limits.h"

namespace nookling::relay {

// The words themselves live in config/shared/profile-words.json, which the panel reads too.
using protocol::kActivities;
using protocol::kAvatars;
using protocol::kColors;
using protocol::kMoods;
using protocol::kNicknameMax;
using protocol::kProfileDurations;
inline constexpr std::int64_t kQuickShareMs = 60 * 60 * 1000;  // one hour

template <std::size_t N>
bool one_of(const std::array<std::string_view, N>& values, std::string_view v) {
  for (auto candidate : values)
    if (candidate == v) return true;
  return false;
}

nlohmann::json default_profile();
// A stored profile with each member of its type (relay/storage/stored_json.h): a mistyped one
// reads as the default profile's; anything but an object is the default profile.
nlohmann::json typed_profile(const nlohmann::json& stored, std::string_view what = "a device's profile");
// The profile as others see it at `now`: a lapsed mood and activity read "normal" and "free".
nlohmann::json effective_profile(const nlohmann::json& stored, std::int64_t now);
bool is_busy(const nlohmann::json& profile);
// is_busy of the effective profile, without building it (a stored null is the default profile).
bool busy_at(const nlohmann::json& stored, std::int64_t now);

}  // namespace nookling::relay
