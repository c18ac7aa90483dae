// Must not build: an op whose name is not in config/shared/protocol-words.json
// (relay.op_name_outside_the_table_does_not_build compiles it and expects the refusal).
#include "relay/core/feature.h"

namespace nookling::relay {

constexpr OpName kNotInTheTable("pet.dance");

}  // namespace nookling::relay
