/*
 * Fills in the status members of a `state`. Stored rows supply the profile and do-not-disturb, the
 * sessions supply online and receiving. Profiles pass through effective_profile at the current
 * time, so a lapsed one need not wait for the sweep.
 */
#include "relay/status/status_state.h"

#include "relay/status/profile_rules.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

json profile_of(Relay& relay, const std::optional<DeviceRow>& device) {
  if (!device || device->profile.is_null()) return default_profile();
  return effective_profile(device->profile, relay.now());
}

}  // namespace

json shared_profile(Relay& relay, const std::string& device) { return profile_of(relay, relay.storage.device(device)); }

bool available(Relay& relay, const std::string& device) {
  if (!relay.sessions.online(device) || !relay.sessions.receiving(device)) return false;
  auto presence = relay.storage.presence(device);
  // A device without a presence row counts as not available.
  return presence && !presence->dnd && !busy_at(presence->profile, relay.now());
}

void add_own_status(Relay& relay, json& state, const std::string& device) {
  auto self = relay.storage.device(device);
  state["dnd"] = self && self->dnd;
  state["receive"] = relay.sessions.receiving(device);
  state["profile"] = profile_of(relay, self);
  // Defaults for a device without a partner; add_peer_status writes the same keys, so it has to
  // run after this.
  state["peerOnline"] = false;
  state["peerAvailable"] = false;
}

void add_peer_status(Relay& relay, json& state, const std::string&, const PairLink& link) {
  state["peerProfile"] = profile_of(relay, relay.storage.device(link.peer));
  state["peerOnline"] = relay.sessions.online(link.peer);
  state["peerAvailable"] = available(relay, link.peer);
}

}  // namespace nookling::relay
