#pragma once
// The shared pet's requests. Each answers at once; the change reaches both partners as their
// next `state`.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

// pet_ops.cpp
Answer pet_adopt(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer pet_respond(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer pet_care(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer pet_decorate(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer pet_photo(Relay& relay, const std::string& device, const nlohmann::json& request);

// pet_record.cpp: the room's `pet` as one partner reads it, or nullopt while there is none.
std::optional<nlohmann::json> pet_record(Relay& relay, const std::string& viewer, const PairLink& link);

// pet_sweep.cpp: at the start of a care day every pet turns to it and both partners hear of it.
void turn_pet_days(Relay& relay);

}  // namespace nookling::relay
