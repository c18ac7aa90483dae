/*
 * Calls the features' sweep hooks one after another on the caller's thread, skipping features that
 * have none.
 */
#include "relay/core/sweep.h"

#include "relay/core/catalogue.h"

namespace nookling::relay {

void sweep(Relay& relay) {
  for (const auto& feature : relay.catalogue.features())
    if (feature.sweep) feature.sweep(relay);
}

}  // namespace nookling::relay
