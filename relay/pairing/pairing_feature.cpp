// Pairing two devices: codes, requests, confirmation, and dissolving a pairing. Its tables are
// the storage core's (relay/storage/storage.h), which every other feature's pairs hang on.
#include "relay/core/feature.h"
#include "relay/core/request_rules.h"
#include "relay/pairing/pairing.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

bool pair_code_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "code"}) || !m.contains("code") || !m["code"].is_string()) return false;
  const auto& code = m["code"].get_ref<const std::string&>();
  if (code.size() != 8) return false;
  for (char c : code)
    if (c < '0' || c > '9') return false;
  return true;
}

// Code guesses are counted by device and address, which outlive the connection.
Answer pair_request(Relay& relay, const Caller& caller, const json& request) {
  return pair_request_guarded(relay, caller.device, caller.address, request);
}

}  // namespace

const Feature& pairing_feature() {
  static const Feature feature{
      .name = "pairing",
      .ops = {{"pair.create", no_members(), pair_create},
              {"pair.request", pair_code_rule, pair_request},
              {"pair.confirm", one_uuid("requestId"), pair_confirm},
              {"pair.reject", one_uuid("requestId"), pair_reject},
              {"pair.cancel", no_members(), pair_cancel},
              {"pair.revoke", no_members(), pair_revoke}},
      .sweep = expire_pairing,
  };
  return feature;
}

}  // namespace nookling::relay
