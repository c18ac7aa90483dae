#pragma once
// A write the database refused (a full disk, a damaged file, a transaction rolled back). The
// person is told CAPACITY, the answer to every internal failure; the operator's log gets why.
#include "relay/core/relay_core.h"

namespace nookling::relay {

// The answer to a request whose write failed: logged, then refused with CAPACITY.
Answer storage_failure(const Status& status);

}  // namespace nookling::relay
