#pragma once
// What a login and a logout set in motion: the newcomer learns its whole standing (state,
// mailbox, pairing in progress) and the partner learns that presence changed.
#include <string>

#include "relay/core/relay_core.h"

namespace nookling::relay {

void welcome(Relay& relay, const std::string& device);
void farewell(Relay& relay, const std::string& device);

}  // namespace nookling::relay
