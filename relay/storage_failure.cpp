/*
 * Logs the error of a failed storage Status and answers with a kCapacity refusal.
 */
#include "relay/storage_failure.h"

#include "relay/error_codes.h"
#include "relay/relay_log.h"

namespace nookling::relay {

Answer storage_failure(const Status& status) {
  log_storage_failure(status.error());
  return refuse(codes::kCapacity);
}

}  // namespace nookling::relay
