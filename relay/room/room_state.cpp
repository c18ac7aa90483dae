/*
 * Gathers one viewer's picture of the room from RoomStore, the assistant and the pet, and writes
 * nothing. Lists pass through byte bounds on their way into JSON, and tasks are filtered by viewer
 * first. Members with nothing to tell, such as the search or the error, are left out of the record
 * instead of being sent empty.
 */
#include "relay/room/room_state.h"

#include "relay/core/bounded_list.h"
#include "relay/pet/pet_ops.h"
#include "relay/room/assistant.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

json consents_record(const Consents& c) { return {{"chatAI", c.chat_ai}, {"tasks", c.tasks}}; }

// The lists passed in come oldest first, so what drops out at the bound is at the front.
json message_list(const std::vector<RoomMessageRow>& messages) {
  return newest_within(messages, room::kMessageListBytesMax, [](const RoomMessageRow& m) {
    return json{{"id", m.id}, {"sender", m.sender}, {"text", m.text}, {"at", m.at}, {"citations", m.citations}};
  });
}

// Turns are read for the viewer alone, while shares are read for the whole task and carry their
// sender.
json task_record(RoomStore& store, const TaskRow& task, const std::string& viewer) {
  json turns = newest_within(store.turns(task.id, viewer), room::kTaskTurnsBytesMax,
                             [](const auto& turn) { return json{{"role", turn.role}, {"text", turn.text}}; });
  json shares = json::array();
  for (const auto& share : store.shares(task.id)) shares.push_back({{"from", share.from}, {"text", share.text}});
  json record = {{"id", task.id},       {"mine", task.owner == viewer}, {"phase", task.phase}, {"at", task.at},
                 {"goal", task.goal},   {"turns", turns},               {"shares", shares}};
  // An empty proposal_from means that nobody has proposed; the text itself is not looked at.
  if (!task.proposal_from.empty()) record["proposal"] = {{"from", task.proposal_from}, {"text", task.proposal}};
  if (task.agreement) record["agreement"] = *task.agreement;
  return record;
}

}  // namespace

json room_record(Relay& relay, const std::string& viewer, const PairLink& link) {
  RoomStore store(relay.storage.database());
  const std::string& pair = link.pair;
  const Assistant* assistant = relay.assistant;
  // Without an assistant the default limit is shown, so `quota` has both its numbers even while
  // aiReady is false.
  std::int64_t limit = assistant ? assistant->daily_limit() : AssistantOptions{}.daily_limit;

  json memories = newest_within(store.memories(pair), room::kMemoryListBytesMax, [](const auto& m) {
    return json{{"id", m.id}, {"text", m.text}, {"creator", m.creator}, {"accepted", m.accepted}};
  });
  // Stops at the first task that does not fit, so no older, smaller one appears behind a gap. A
  // partner's draft fails the first test and is skipped without ending the loop.
  BoundedList tasks(room::kTaskListBytesMax);
  for (const auto& task : store.tasks(pair))  // newest first
    if ((task.invited != 0 || task.owner == viewer) && !tasks.offer(task_record(store, task, viewer))) break;

  json room = {{"self", viewer},
               {"mine", consents_record(store.consents(pair, viewer))},
               {"peer", consents_record(store.consents(pair, link.peer))},
               {"aiReady", assistant && assistant->ready()},
               {"quota", {{"used", store.quota_used(pair, room_day(relay.now()))}, {"limit", limit}}},
               {"busy", assistant && assistant->busy(pair)},
               {"chat", message_list(store.recent_messages(pair, room::kChatShown))},
               {"memories", memories},
               {"tasks", std::move(tasks).newest_first()}};
  if (auto code = store.ai_error(pair, viewer)) room["error"] = *code;
  // The view's value is a message id for "locate"; for a search the matches come from the stored
  // hits, not from the query.
  if (auto view = store.view(pair, viewer)) {
    room["search"] = message_list(view->mode == "locate"
                                      ? store.messages_around(pair, view->value, room::kLocateContext)
                                      : store.search_hits(pair, viewer, room::kSearchShown));
  }
  auto suggestions = store.suggestions(pair);
  if (!suggestions.empty())
    room["suggestions"] = newest_within(suggestions, room::kSuggestionListBytesMax, [](const auto& s) { return s.record; });
  if (auto pet = pet_record(relay, viewer, link)) room["pet"] = std::move(*pet);
  return room;
}

}  // namespace nookling::relay
