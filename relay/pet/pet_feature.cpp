// The shared pet. It shows as the `pet` of the room's record (relay/room/room_state.cpp), so it
// adds nothing to `state` itself.
#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/pet/pet_ops.h"
#include "relay/pet/pet_rules.h"
#include "relay/pet/pet_store.h"

namespace nookling::relay {

const Feature& pet_feature() {
  static const Feature feature{
      .name = "pet",
      .ops = {{"pet.adopt", pet::adopt_rule, pet_adopt},
              {"pet.respond", one_bool("accept"), pet_respond},
              {"pet.care", pet::care_rule, pet_care},
              {"pet.decorate", pet::decorate_rule, pet_decorate},
              {"pet.photo", no_members(), pet_photo}},
      .migrate = migrate_pets,
      .sweep = turn_pet_days,
  };
  return feature;
}

}  // namespace nookling::relay
