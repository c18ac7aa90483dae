#pragma once
// The places partners share: "place.set" and "place.refresh", the `place` and `peerPlace` of
// each partner's `state` with the weather they carry, and keeping that weather current.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

Answer place_set(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer place_refresh(Relay& relay, const std::string& device, const nlohmann::json& request);

// Adds the device's own place as `place` and its partner's as `peerPlace`, each when shared.
void add_places(Relay& relay, nlohmann::json& state, const std::string& device, const PairLink& link);

// After a call for a city's weather ended: a fresh `state` to everyone whose own or whose
// partner's place is that city with its weather shared.
void weather_arrived(Relay& relay, const std::string& city);
// Part of the periodic sweep: renews the weather of shared places while a partner is online.
void keep_weather_fresh(Relay& relay);

}  // namespace nookling::relay
