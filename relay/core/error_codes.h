#pragma once
// The codes the relay answers refusals with, from config/shared/protocol-words.json. The client
// shows each through its message table; a code it lacks is shown as it stands. CAPACITY is also
// the answer to an internal failure; ROOM_INVALID means no such record here, or not yours, or not
// now; PET_ALREADY_CARED that this care was given today; MINI_WAIT that a game is still open.
#include "protocol/protocol_words.h"

namespace nookling::relay {

namespace codes = protocol::codes;

}  // namespace nookling::relay
