#pragma once
// What every request handler works with: the storage, the live sessions, the clock and the
// service's limits. Handlers run one at a time on the event-loop thread.
#include <cstdint>
#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "relay/sessions.h"
#include "relay/storage.h"
#include "src/shell/expected.h"

namespace nookling::relay {

class Assistant;

using Clock = std::function<std::int64_t()>;  // milliseconds since the Unix epoch
std::int64_t system_now();

struct RelayLimits {
  std::int64_t code_ttl_ms = 10 * 60 * 1000;             // a pairing code
  std::int64_t request_ttl_ms = 5 * 60 * 1000;           // a pairing request awaiting its owner
  std::int64_t letter_ttl_ms = 7LL * 24 * 60 * 60 * 1000;  // a letter in the mailbox
  std::int64_t instant_ttl_ms = 30 * 60 * 1000;          // an instant action in the partner's list
  std::int64_t mailbox_max = 200;                        // letters waiting for one device
  // The whole mailbox goes out in one `letters.sync`, which the program reads only up to 4 MiB.
  std::int64_t mailbox_bytes = 4 * 1024 * 1024 - 64 * 1024;
};

struct Relay {
  Storage& storage;
  Clock now = system_now;
  RelayLimits limits;
  SessionRegistry sessions;
  Assistant* assistant = nullptr;  // the shared room's assistant, owned by the server; null in bare setups
};

// A handler's answer: the result's own members, or a refusal code as the error text.
using Answer = Expected<nlohmann::json>;

inline Answer refuse(std::string_view code) { return fail(std::string(code)); }

}  // namespace nookling::relay
