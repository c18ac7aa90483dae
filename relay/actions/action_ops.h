#pragma once
// Actions between partners: instant actions go out live or not at all; letters wait in the
// partner's mailbox. Acknowledgements travel back to the sender as receipts.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

Answer action_send(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer action_ack(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer letter_delete(Relay& relay, const std::string& device, const nlohmann::json& request);

void expire_actions(Relay& relay);

}  // namespace nookling::relay
