/*
 * Reads the wall clock, which can jump when the system's time is set.
 */
#include "relay/core/relay_core.h"

#include <chrono>

namespace nookling::relay {

std::int64_t system_now() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

}  // namespace nookling::relay
