/*
 * Deletes the expired games and calls push_room for each pair that lost one.
 */
#include "relay/game/game_ops.h"
#include "relay/game/game_store.h"
#include "relay/room/room_common.h"

namespace nookling::relay {

void expire_games(Relay& relay) {
  for (const auto& pair : GameStore(relay.storage.database()).expire(relay.now())) push_room(relay, pair);
}

}  // namespace nookling::relay
