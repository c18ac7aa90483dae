#include "relay/core/session_state.h"

#include "relay/features.h"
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
  return presence && !presence->dnd && !busy_at(presence->profile, relay.now());
}

json state_message(Relay& relay, const std::string& device) {
  auto self = relay.storage.device(device);
  json state = {{"type", "state"},
                {"dnd", self && self->dnd},
                {"receive", relay.sessions.receiving(device)},
                {"profile", profile_of(relay, self)},
                {"days", json::array()},
                {"peerOnline", false},
                {"peerAvailable", false}};
  if (auto link = relay.storage.pair_of(device)) {
    state["paired"] = {{"id", link->pair}, {"peerId", link->peer}};
    state["peerProfile"] = profile_of(relay, relay.storage.device(link->peer));
    state["peerOnline"] = relay.sessions.online(link->peer);
    state["peerAvailable"] = available(relay, link->peer);
    for (const auto& feature : features())
      if (feature.add_to_state) feature.add_to_state(relay, state, device, *link);
  }
  return state;
}

json letters_message(Relay& relay, const std::string& device) {
  json actions = json::array(), reads = json::array(), replied = json::array();
  if (auto link = relay.storage.pair_of(device)) {
    for (const auto& letter : relay.storage.letters_for(device, link->pair, relay.now())) {
      if (!letter.record.is_object()) continue;
      actions.push_back(letter.record);
      if (letter.phase == "shown") reads.push_back(letter.id);
      if (letter.replied) replied.push_back(letter.id);
    }
  }
  return {{"type", "letters.sync"}, {"actions", actions}, {"reads", reads}, {"replied", replied}};
}

std::string whole_message(Relay& relay, const std::string& device, std::string_view kind) {
  if (kind == "state") return state_message(relay, device).dump();
  if (kind == "letters.sync" && relay.storage.pair_of(device)) return letters_message(relay, device).dump();
  return {};
}

void push_state(Relay& relay, const std::string& device) {
  relay.sessions.refresh(device, "state", relay.budget.current());
}

void push_pair_state(Relay& relay, const std::string& device) {
  push_state(relay, device);
  if (auto link = relay.storage.pair_of(device)) push_state(relay, link->peer);
}

void push_letters(Relay& relay, const std::string& device) {
  if (relay.sessions.online(device) && relay.storage.pair_of(device))
    relay.sessions.refresh(device, "letters.sync", relay.budget.current());
}

}  // namespace nookling::relay
