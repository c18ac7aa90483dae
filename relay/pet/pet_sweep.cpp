#include "relay/pet/pet_ops.h"
#include "relay/pet/pet_store.h"
#include "relay/room/room_common.h"

namespace nookling::relay {

void turn_pet_days(Relay& relay) {
  // The care buttons open again at the care day's midnight without waiting for a request.
  for (const auto& pair : PetStore(relay.storage.database()).turn_day(room_day(relay.now()))) push_room(relay, pair);
}

}  // namespace nookling::relay
