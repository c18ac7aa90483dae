#pragma once
// The `room` of a `state` message, built for one viewer: `mine` and `peer` from the viewer's
// side, the viewer's own search view and assistant error, and of each task only the viewer's
// own private turns; a task never sent as an invitation is shown to its owner alone.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

nlohmann::json room_record(Relay& relay, const std::string& viewer, const PairLink& link);

}  // namespace nookling::relay
