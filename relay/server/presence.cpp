/*
 * Pushes a device its own state, letters and any pairing request or live code at login, and
 * refreshes its paired peer's state at both login and logout.
 */
#include "relay/server/presence.h"

#include "relay/pairing/pairing.h"
#include "relay/core/session_state.h"

namespace nookling::relay {

void welcome(Relay& relay, const std::string& device) {
  push_state(relay, device);
  push_letters(relay, device);
  if (auto request = relay.storage.request_involving(device))
    relay.sessions.push(device, pending_message(&*request, device));
  // A code whose expiry equals now has already lapsed and is not pushed.
  if (auto code = relay.storage.code_of(device); code && code->second > relay.now())
    relay.sessions.push(device, code_message(code));
  if (auto link = relay.storage.pair_of(device)) push_state(relay, link->peer);
}

void farewell(Relay& relay, const std::string& device) {
  if (auto link = relay.storage.pair_of(device)) push_state(relay, link->peer);
}

}  // namespace nookling::relay
