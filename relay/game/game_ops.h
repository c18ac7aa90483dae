#pragma once
// The rapport game's requests. Each answers at once; the change reaches both partners as their
// next `state`.
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

// game_ops.cpp
Answer game_create(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer game_respond(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer game_cancel(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer game_answer(Relay& relay, const std::string& device, const nlohmann::json& request);

// game_record.cpp: the `game` of a `state` as one partner reads it, the partner's answers
// sealed until both have answered a round; nullopt while the pair has no game.
std::optional<nlohmann::json> game_record(Relay& relay, const std::string& viewer, const PairLink& link);

// game_sweep.cpp: games whose 24 hours have passed go, and both partners hear of it.
void expire_games(Relay& relay);

}  // namespace nookling::relay
