#pragma once
// The messages that tell a device where it stands: the full `state` (each feature adds its
// part) and the `letters.sync` of its mailbox.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

nlohmann::json state_message(Relay& relay, const std::string& device);
nlohmann::json letters_message(Relay& relay, const std::string& device);
// The whole message of `kind` (of kWholeStateKinds) for the device as it stands now, as sent;
// empty when there is none to send (a mailbox once the pairing is gone).
std::string whole_message(Relay& relay, const std::string& device, std::string_view kind);

// These mark the message out of date for the device's session, which builds it once when its
// socket can take it; the device whose request runs now is charged for the building.
void push_state(Relay& relay, const std::string& device);
// Sends `state` to the device and, when paired, to its partner.
void push_pair_state(Relay& relay, const std::string& device);
// Sends `letters.sync` to the device when it is paired and connected.
void push_letters(Relay& relay, const std::string& device);

}  // namespace nookling::relay
