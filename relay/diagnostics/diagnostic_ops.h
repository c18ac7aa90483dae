#pragma once
// What a device reports about itself: usage statistics (only when the person agreed) and
// problem reports, which get a ticket the user can pass on to whoever runs the service.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

Answer telemetry_record(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer telemetry_preference(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer diagnostic_report(Relay& relay, const std::string& device, const nlohmann::json& request);
// Reports older than their time go; the sweep's part.
void sweep_reports(Relay& relay);

}  // namespace nookling::relay
