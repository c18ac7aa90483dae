#pragma once
// The shared days' requests. Each answers at once; the change reaches both partners as their
// next `state`.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

Answer day_add(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer day_accept(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer day_remove(Relay& relay, const std::string& device, const nlohmann::json& request);

// The pair's days as the `days` of a `state`.
nlohmann::json days_record(Relay& relay, const std::string& pair);

}  // namespace nookling::relay
