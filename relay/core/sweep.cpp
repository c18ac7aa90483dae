#include "relay/core/sweep.h"

#include "relay/features.h"

namespace nookling::relay {

void sweep(Relay& relay) {
  for (const auto& feature : features())
    if (feature.sweep) feature.sweep(relay);
}

}  // namespace nookling::relay
