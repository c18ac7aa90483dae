#pragma once
// A person's shared status and presence switches: profile, quick mood or activity,
// do-not-disturb and receiving. Each change goes out as `state` to both partners.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

Answer profile_set(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer profile_quick(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer dnd_set(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer receive_set(Relay& relay, const std::string& device, const nlohmann::json& request);

// Resets shared moods and activities whose time ran out and tells both partners.
void expire_profiles(Relay& relay);

}  // namespace nookling::relay
