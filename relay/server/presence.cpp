#include "relay/server/presence.h"

#include "relay/actions/action_ops.h"
#include "relay/game/game_ops.h"
#include "relay/pairing/pairing.h"
#include "relay/pet/pet_ops.h"
#include "relay/places/place_ops.h"
#include "relay/room/room_ops.h"
#include "relay/core/session_state.h"
#include "relay/status/status_ops.h"

namespace nookling::relay {

void welcome(Relay& relay, const std::string& device) {
  push_state(relay, device);
  push_letters(relay, device);
  if (auto request = relay.storage.request_involving(device))
    relay.sessions.push(device, pending_message(&*request, device));
  if (auto code = relay.storage.code_of(device); code && code->second > relay.now())
    relay.sessions.push(device, code_message(code));
  if (auto link = relay.storage.pair_of(device)) push_state(relay, link->peer);
}

void farewell(Relay& relay, const std::string& device) {
  if (auto link = relay.storage.pair_of(device)) push_state(relay, link->peer);
}

void sweep(Relay& relay) {
  expire_pairing(relay);
  expire_profiles(relay);
  expire_actions(relay);
  expire_room(relay);
  expire_games(relay);
  turn_pet_days(relay);
  keep_weather_fresh(relay);
}

}  // namespace nookling::relay
