/*
 * Builds the two messages that bring a device up to date, and marks them stale when something
 * changes. The push functions build nothing: they pass the session registry a kind and the device
 * to charge, and whole_message() turns a kind into text from what storage holds at that later
 * time. Several changes in between can thus be covered by one build.
 */
#include "relay/core/session_state.h"

#include <algorithm>

#include "relay/core/bounded_list.h"
#include "relay/core/catalogue.h"
#include "relay/core/requests.h"

namespace nookling::relay {

using nlohmann::json;

json state_message(Relay& relay, const std::string& device) {
  json state = {{"type", "state"}};
  // These parts are added whether or not the device is paired; those added further down need the
  // link.
  for (const auto& feature : relay.catalogue.features())
    if (feature.add_to_own_state) feature.add_to_own_state(relay, state, device);
  if (auto link = relay.storage.pair_of(device)) {
    state["paired"] = {{"id", link->pair}, {"peerId", link->peer}};
    for (const auto& feature : relay.catalogue.features())
      if (feature.add_to_state) feature.add_to_state(relay, state, device, *link);
  }
  return state;
}

json letters_message(Relay& relay, const std::string& device) {
  // Letters are refused once a mailbox holds its byte limit, so this bound leaves out only what a
  // lower limit or an older relay let in: the newest letters that fit are sent.
  BoundedList actions(static_cast<std::size_t>(relay.limits.mailbox_bytes));
  json reads = json::array(), replied = json::array();
  if (auto link = relay.storage.pair_of(device)) {
    auto letters = relay.storage.letters_for(device, link->pair, relay.now());
    // Walks from newest to oldest and stops at the first letter refused: if the second of five
    // does not fit, the last three are sent, without gaps.
    for (auto letter = letters.rbegin(); letter != letters.rend(); ++letter) {
      // Skipped before it is offered, so neither `reads` nor `replied` names a letter that is not
      // sent.
      if (!letter->record.is_object()) continue;
      if (!actions.offer(letter->record)) break;
      if (letter->phase == "shown") reads.push_back(letter->id);
      if (letter->replied) replied.push_back(letter->id);
    }
  }
  std::reverse(reads.begin(), reads.end());  // oldest first, as the letters
  std::reverse(replied.begin(), replied.end());
  return {{"type", "letters.sync"},
          {"actions", std::move(actions).oldest_first()},
          {"reads", reads},
          {"replied", replied}};
}

std::string whole_message(Relay& relay, const std::string& device, std::string_view kind) {
  if (kind == "state") return frame_text(state_message(relay, device));
  // The pairing is checked again here because it may have ended since the mailbox was marked.
  if (kind == "letters.sync" && relay.storage.pair_of(device)) return frame_text(letters_message(relay, device));
  return {};
}

void push_state(Relay& relay, const std::string& device) {
  relay.sessions.refresh(device, "state", relay.budget.current());
}

void push_pair_state(Relay& relay, const std::string& device) {
  push_state(relay, device);
  // The partner's state is charged to the device whose request runs now, not to the partner.
  if (auto link = relay.storage.pair_of(device)) push_state(relay, link->peer);
}

void push_letters(Relay& relay, const std::string& device) {
  if (relay.sessions.online(device) && relay.storage.pair_of(device))
    relay.sessions.refresh(device, "letters.sync", relay.budget.current());
}

}  // namespace nookling::relay
