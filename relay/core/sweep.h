#pragma once
// The periodic clean-up, once a second on the event loop: every feature's sweep in the order
// of the features list (lapsed codes, requests, statuses and actions; the room's, the games'
// and the pets' days; the weather of shared places).
#include "relay/core/relay_core.h"

namespace nookling::relay {

void sweep(Relay& relay);

}  // namespace nookling::relay
