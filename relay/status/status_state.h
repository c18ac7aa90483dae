#pragma once
// The status part of every `state` (the device's switches and profile, its partner's profile
// and presence), and the two questions other features ask of it.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

// A person's profile as their partner sees it now.
nlohmann::json shared_profile(Relay& relay, const std::string& device);

// The partner is connected and takes instant actions now.
bool available(Relay& relay, const std::string& device);

// The members every `state` carries, paired or not.
void add_own_status(Relay& relay, nlohmann::json& state, const std::string& device);
// The partner's profile and presence.
void add_peer_status(Relay& relay, nlohmann::json& state, const std::string& device, const PairLink& link);

}  // namespace nookling::relay
