/*
 * Carries out the sending, acknowledging, deleting and expiring of actions between two paired
 * devices. A send takes one of two roads: an instant action is pushed to the partner and its row
 * kept in memory, while a letter is written to storage and then the partner's letters are pushed.
 * Receipts and reply marks look in memory first and in storage second, which is unambiguous
 * because a send refuses an id found in either. The handlers read request members without testing
 * them, so the request rules have to run first.
 */
#include "relay/actions/action_ops.h"

#include "relay/actions/action_kinds.h"
#include "relay/actions/instant_actions.h"
#include "relay/core/error_codes.h"
#include "relay/core/relay_log.h"
#include "relay/core/session_state.h"
#include "relay/core/storage_failure.h"
#include "relay/status/status_state.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// Receipts only move forward: a late "received" never hides a "shown".
int phase_rank(std::string_view phase) {
  // Any other phase, such as "accepted" or "stored", ranks 0, so the first receipt always counts
  // as a step forward.
  if (phase == "received") return 1;
  if (phase == "shown") return 2;
  return 0;
}

// An instant action is marked only if it belongs to this pair and was addressed to the replier;
// otherwise nothing changes. The outcome is not reported, so the reply itself goes out either way.
void mark_replied(Relay& relay, const std::string& id, const std::string& pair, const std::string& replier) {
  if (auto* instant = instant_actions(relay).find(id)) {
    if (instant->pair == pair && instant->recipient == replier) instant->replied = true;
    return;
  }
  (void)relay.storage.mark_replied(id, pair, replier);
}

// An action the device received: an instant one from memory, else a letter from the file.
std::optional<ActionRow> received_action(Relay& relay, const std::string& id) {
  // This returns a copy: a change to an instant action has to go through find again, as action_ack
  // does.
  if (auto* instant = instant_actions(relay).find(id)) return *instant;
  return relay.storage.action(id);
}

}  // namespace

Answer action_send(Relay& relay, const std::string& device, const json& request) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  const std::string id = request["id"].get<std::string>();
  // Relies on action_send_rule having refused unknown kinds, because the pointer is used below
  // without a null test.
  const ActionKind* kind = find_action_kind(request["kind"].get_ref<const std::string&>());
  // Ids are the sender's and unique, among instant actions and letters alike.
  if (instant_actions(relay).find(id) || relay.storage.has_action(id)) return refuse(codes::kInvalid);

  std::int64_t now = relay.now();
  ActionRow row;
  row.id = id;
  row.pair = link->pair;
  row.sender = device;
  row.recipient = link->peer;
  row.letter = kind->letter;
  row.at = now;
  row.expires = now + (kind->letter ? relay.limits.letter_ttl_ms : relay.limits.instant_ttl_ms);
  row.record = json::object();  // built member by member: an initializer list copies every value
  row.record["id"] = id;
  row.record["pairId"] = link->pair;
  row.record["kind"] = kind->name;
  row.record["at"] = now;
  row.record["expires"] = row.expires;
  if (request.contains("text")) row.record["text"] = request["text"];
  if (request.contains("drawing")) row.record["drawing"] = request["drawing"];

  if (!kind->letter) {
    // Both refusals come before mark_replied, so an instant action that cannot be delivered leaves
    // no reply mark behind.
    if (!relay.sessions.online(link->peer)) return refuse(codes::kOffline);
    if (!available(relay, link->peer)) return refuse(codes::kUnavailable);
    row.phase = "accepted";
    if (request.contains("replyTo")) mark_replied(relay, request["replyTo"].get<std::string>(), link->pair, device);
    json message = json::object();
    message["type"] = "action.received";
    message["action"] = std::move(row.record);  // an instant action's record is not kept
    relay.sessions.push(link->peer, message);
    instant_actions(relay).add(std::move(row), relay.limits.instant_actions_kept);
    return json{{"phase", "accepted"}};
  }

  // The serialised length is what counts against the byte limit. With a mailbox_max of 3, a third
  // letter is stored and a fourth refused, whereas a letter that brings the bytes exactly to
  // mailbox_bytes still fits.
  auto size = static_cast<std::int64_t>(row.record.dump().size());
  if (relay.storage.letter_count_for(link->peer, now) >= relay.limits.mailbox_max ||
      relay.storage.letter_bytes_for(link->peer, now) + size > relay.limits.mailbox_bytes)
    return refuse(codes::kCapacity);
  row.phase = "stored";
  // "stored" promises a letter that outlives the process: the answer leaves only after the
  // commit of the batch that wrote it.
  if (auto status = relay.storage.add_action(row); !status) return storage_failure(status);
  // Marked only after the letter was added, so a failed write does not leave an action marked as
  // replied.
  if (request.contains("replyTo")) mark_replied(relay, request["replyTo"].get<std::string>(), link->pair, device);
  push_letters(relay, link->peer);
  return json{{"phase", row.phase}};
}

Answer action_ack(Relay& relay, const std::string& device, const json& request) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  auto row = received_action(relay, request["id"].get<std::string>());
  // An unknown id, someone else's action and one from another pairing all get the same answer.
  if (!row || row->recipient != device || row->pair != link->pair) return refuse(codes::kInvalid);
  // Covers an action whose time is up but which expire_actions has not removed yet.
  if (row->expires <= relay.now()) return refuse(codes::kExpired);
  const std::string phase = request["phase"].get<std::string>();
  // A repeated or late receipt skips this block and still gets the empty success answer. After
  // "shown", a "received" compares 1 > 2, so nothing is stored or pushed.
  if (phase_rank(phase) > phase_rank(row->phase)) {
    if (auto* instant = instant_actions(relay).find(row->id))
      instant->phase = phase;
    else if (auto status = relay.storage.set_phase(row->id, phase); !status)
      return storage_failure(status);
    relay.sessions.push(row->sender, json{{"type", "action.ack"}, {"id", row->id}, {"phase", phase}});
    // The road of a gesture, for the operator and the end-to-end tests: ids and phases only.
    log_line("action " + row->id + " " + phase + " by " + device + " reported to " + row->sender);
  }
  return json::object();
}

Answer letter_delete(Relay& relay, const std::string& device, const json& request) {
  auto row = relay.storage.action(request["id"].get<std::string>());
  // Only storage is searched, so the id of an instant action is refused here.
  if (!row || !row->letter || row->recipient != device) return refuse(codes::kInvalid);
  if (auto status = relay.storage.delete_action(row->id); !status) return storage_failure(status);
  push_letters(relay, device);
  return json::object();
}

// Memory is cleared first, so it is done even if storage fails. That failure is only logged, as no
// request is waiting for an answer.
void expire_actions(Relay& relay) {
  std::int64_t now = relay.now();
  instant_actions(relay).expire(now);
  if (auto status = relay.storage.delete_expired_actions(now); !status) log_storage_failure(status.error());
}

}  // namespace nookling::relay
