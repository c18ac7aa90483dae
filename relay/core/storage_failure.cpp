/*
 * Logs the status's error and then builds the refusal; the status passed in must hold an error, as
 * error() is read without a check.
 */
#include "relay/core/storage_failure.h"

#include "relay/core/error_codes.h"
#include "relay/core/relay_log.h"

namespace nookling::relay {

Answer storage_failure(const Status& status) {
  log_storage_failure(status.error());
  return refuse(codes::kCapacity);
}

}  // namespace nookling::relay
