#include "relay/room/room_state.h"

#include "relay/pet/pet_ops.h"
#include "relay/room/assistant.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

json consents_record(const Consents& c) { return {{"chatAI", c.chat_ai}, {"tasks", c.tasks}}; }

// The newest of `messages` (oldest first) that fit the list's byte bound, oldest first.
json message_list(const std::vector<RoomMessageRow>& messages) {
  std::vector<json> newest_first;
  std::size_t bytes = 0;
  for (auto m = messages.rbegin(); m != messages.rend(); ++m) {
    json item = {{"id", m->id}, {"sender", m->sender}, {"text", m->text}, {"at", m->at}, {"citations", m->citations}};
    bytes += item.dump(-1, ' ', false, json::error_handler_t::replace).size() + 1;  // and its comma
    if (bytes > room::kMessageListBytesMax) break;
    newest_first.push_back(std::move(item));
  }
  json list = json::array();
  for (auto item = newest_first.rbegin(); item != newest_first.rend(); ++item) list.push_back(std::move(*item));
  return list;
}

json task_record(RoomStore& store, const TaskRow& task, const std::string& viewer) {
  json turns = json::array(), shares = json::array();
  for (const auto& turn : store.turns(task.id, viewer)) turns.push_back({{"role", turn.role}, {"text", turn.text}});
  for (const auto& share : store.shares(task.id)) shares.push_back({{"from", share.from}, {"text", share.text}});
  json record = {{"id", task.id},       {"mine", task.owner == viewer}, {"phase", task.phase}, {"at", task.at},
                 {"goal", task.goal},   {"turns", turns},               {"shares", shares}};
  if (!task.proposal_from.empty()) record["proposal"] = {{"from", task.proposal_from}, {"text", task.proposal}};
  if (task.agreement) record["agreement"] = *task.agreement;
  return record;
}

}  // namespace

json room_record(Relay& relay, const std::string& viewer, const PairLink& link) {
  RoomStore store(relay.storage.database());
  const std::string& pair = link.pair;
  const Assistant* assistant = relay.assistant;
  std::int64_t limit = assistant ? assistant->daily_limit() : AssistantOptions{}.daily_limit;

  json memories = json::array();
  for (const auto& m : store.memories(pair))
    memories.push_back({{"id", m.id}, {"text", m.text}, {"creator", m.creator}, {"accepted", m.accepted}});
  json tasks = json::array();
  for (const auto& task : store.tasks(pair))
    if (task.invited != 0 || task.owner == viewer) tasks.push_back(task_record(store, task, viewer));

  json room = {{"self", viewer},
               {"mine", consents_record(store.consents(pair, viewer))},
               {"peer", consents_record(store.consents(pair, link.peer))},
               {"aiReady", assistant && assistant->ready()},
               {"quota", {{"used", store.quota_used(pair, room_day(relay.now()))}, {"limit", limit}}},
               {"busy", assistant && assistant->busy(pair)},
               {"chat", message_list(store.recent_messages(pair, room::kChatShown))},
               {"memories", memories},
               {"tasks", tasks}};
  if (auto code = store.ai_error(pair, viewer)) room["error"] = *code;
  if (auto view = store.view(pair, viewer)) {
    room["search"] = message_list(view->mode == "locate"
                                      ? store.messages_around(pair, view->value, room::kLocateContext)
                                      : store.search_hits(pair, viewer, room::kSearchShown));
  }
  auto suggestions = store.suggestions(pair);
  if (!suggestions.empty()) {
    room["suggestions"] = json::array();
    for (const auto& s : suggestions) room["suggestions"].push_back(s.record);
  }
  if (auto pet = pet_record(relay, viewer, link)) room["pet"] = std::move(*pet);
  return room;
}

}  // namespace nookling::relay
