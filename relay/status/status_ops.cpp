/*
 * Changes a device's stored or session status, then sends the result out through push_pair_state.
 * Profile writes carry an absolute expiry in milliseconds; once it has passed, the sweep stores
 * what effective_profile makes of the row.
 */
#include "relay/status/status_ops.h"

#include "relay/core/error_codes.h"
#include "relay/core/relay_log.h"
#include "relay/core/session_state.h"
#include "relay/core/storage_failure.h"
#include "relay/core/text_rules.h"
#include "relay/status/profile_rules.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// The write has already run when this is called, as its argument. A failed one becomes the answer
// and nothing is pushed.
Answer saved(Relay& relay, const std::string& device, const Status& status) {
  if (!status) return storage_failure(status);
  push_pair_state(relay, device);
  return json::object();
}

// Starting from the effective profile keeps a quick change of mood from giving an already lapsed
// activity a new expiry along with it.
json stored_profile(Relay& relay, const std::string& device) {
  auto row = relay.storage.device(device);
  if (!row || row->profile.is_null()) return default_profile();
  return effective_profile(row->profile, relay.now());
}

}  // namespace

Answer profile_set(Relay& relay, const std::string& device, const json& request) {
  const json& given = request["profile"];
  std::int64_t now = relay.now();
  // Both times come from one clock reading. The minutes are widened to 64 bits before multiplying:
  // 60 gives now + 3,600,000.
  json profile = {{"avatar", given.value("avatar", "cloud")},
                  {"nickname", trim_white_space(given["nickname"].get<std::string>())},
                  {"color", given["color"]},
                  {"mood", given["mood"]},
                  {"activity", given["activity"]},
                  {"expires", now + static_cast<std::int64_t>(request["duration"].get<double>()) * 60 * 1000},
                  {"updated", now}};
  return saved(relay, device, relay.storage.set_profile(device, profile));
}

Answer profile_quick(Relay& relay, const std::string& device, const json& request) {
  json profile = stored_profile(relay, device);
  std::int64_t now = relay.now();
  if (request.contains("mood")) profile["mood"] = request["mood"];
  if (request.contains("activity")) profile["activity"] = request["activity"];
  // Mood and activity share this one expiry, so a quick change also replaces whatever time a full
  // profile_set had left.
  profile["expires"] = now + kQuickShareMs;
  profile["updated"] = now;
  return saved(relay, device, relay.storage.set_profile(device, profile));
}

Answer dnd_set(Relay& relay, const std::string& device, const json& request) {
  return saved(relay, device, relay.storage.set_dnd(device, request["value"].get<bool>()));
}

Answer receive_set(Relay& relay, const std::string& device, const json& request) {
  // This switch lives in the sessions, not in storage, so there is no write that could fail and
  // saved() is not needed.
  relay.sessions.set_receiving(device, request["value"].get<bool>());
  push_pair_state(relay, device);
  return json::object();
}

void expire_profiles(Relay& relay) {
  for (const auto& device : relay.storage.lapsed_profiles(relay.now())) {
    auto row = relay.storage.device(device);
    if (!row) continue;
    // A failed write skips only this device: no push goes out for it, and the loop carries on with
    // the rest.
    if (auto status = relay.storage.set_profile(device, effective_profile(row->profile, relay.now())); !status) {
      log_storage_failure(status.error());
      continue;
    }
    push_pair_state(relay, device);
  }
}

}  // namespace nookling::relay
