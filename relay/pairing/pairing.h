#pragma once
// Pairing two devices: a short-lived code from one, a request with it from the other, a phrase
// both compare, and the owner's confirmation; also rejecting, cancelling and dissolving.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

Answer pair_create(Relay& relay, const std::string& device, const nlohmann::json& request);
// A request with the partner's code, behind the count of wrong codes: refused with RATE_LIMIT once the device or the
// address has used up its attempts, whatever the code.
Answer pair_request_guarded(Relay& relay, const std::string& device, const std::string& address,
                            const nlohmann::json& request);
Answer pair_confirm(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer pair_reject(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer pair_cancel(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer pair_revoke(Relay& relay, const std::string& device, const nlohmann::json& request);

// The `pair.pending` message for one side of a request (no request: the pending one is gone).
nlohmann::json pending_message(const PairRequestRow* request, const std::string& device,
                               std::string_view reason = {});
nlohmann::json code_message(const std::optional<std::pair<std::string, std::int64_t>>& code);

// Drops lapsed codes and requests and tells the devices concerned.
void expire_pairing(Relay& relay);

}  // namespace nookling::relay
