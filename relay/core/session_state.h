#pragma once
// The messages that tell a device where it stands: the full `state` (each feature adds its
// part) and the `letters.sync` of its mailbox.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

nlohmann::json state_message(Relay& relay, const std::string& device);
nlohmann::json letters_message(Relay& relay, const std::string& device);

void push_state(Relay& relay, const std::string& device);
// Sends `state` to the device and, when paired, to its partner.
void push_pair_state(Relay& relay, const std::string& device);
// Sends `letters.sync` to the device when it is paired and connected.
void push_letters(Relay& relay, const std::string& device);

}  // namespace nookling::relay
