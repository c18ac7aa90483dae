/*
 * Answers the room's requests for the assistant: ai_assist works on the pair's shared chat and
 * memories, task_talk on one person's private talk about a task. Both open the room, check
 * readiness, consent and limits, gather the material allowed, and pass an AssistantJob to
 * start_assistant_work. These checks refuse with a code before a job is built.
 */
#include "relay/core/error_codes.h"
#include "relay/room/assistant_prompts.h"
#include "relay/room/assistant_work.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_ops.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// The checks every use of the assistant passes, in the order the person can act on them.
std::optional<std::string_view> assistant_refusal(Relay& relay, RoomStore& store, const std::string& pair) {
  if (!relay.assistant || !relay.assistant->ready()) return codes::kAiUnconfigured;
  if (relay.assistant->busy(pair)) return codes::kAiBusy;
  // With a limit of 20, a use passes while 19 are counted and is refused at 20; the count is kept
  // per room day.
  if (store.quota_used(pair, room_day(relay.now())) >= relay.assistant->daily_limit()) return codes::kAiQuota;
  return std::nullopt;
}

// Needs both consents; ai_assist refuses without them, while task_talk merely leaves the memories
// out.
bool both_allow_chat(RoomStore& store, const PairLink& link, const std::string& device) {
  return store.consents(link.pair, device).chat_ai && store.consents(link.pair, link.peer).chat_ai;
}

std::vector<MemoryRow> confirmed_memories(RoomStore& store, const std::string& pair) {
  std::vector<MemoryRow> confirmed;
  for (auto& memory : store.memories(pair))
    if (memory.accepted) confirmed.push_back(std::move(memory));
  return confirmed;
}

}  // namespace

Answer ai_assist(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const PairLink& link = room.value().link;
  // Checked here as well as in assistant_refusal so that a missing setup is reported ahead of
  // missing consent.
  if (!relay.assistant || !relay.assistant->ready()) return refuse(codes::kAiUnconfigured);
  if (!both_allow_chat(store, link, device)) return refuse(codes::kAiPermission);
  if (auto refusal = assistant_refusal(relay, store, link.pair)) return refuse(*refusal);

  // Only what both allowed: the latest messages of the two people and confirmed memories.
  SharedContext context{store.recent_messages(link.pair, room::kChatShown, true), confirmed_memories(store, link.pair),
                        device, room_day(relay.now())};
  const std::string purpose = request["purpose"].get<std::string>();
  // Recall can work from memories alone: with no messages and three confirmed memories it goes
  // ahead, while memory and dates are refused.
  if (context.chat.empty() && (purpose != "recall" || context.memories.empty())) return refuse(codes::kAiNoContext);

  AssistantJob job;
  job.pair = link.pair;
  job.requester = device;
  job.purpose = purpose;
  for (const auto& m : context.chat) job.context.insert(m.id);
  for (const auto& m : context.memories) job.context.insert(m.id);
  // Any purpose other than memory or dates gets the recall request.
  job.request = purpose == "memory" ? memory_request(context)
                : purpose == "dates" ? dates_request(context)
                                     : recall_request(context);
  return room_changed(relay, device, start_assistant_work(relay, std::move(job)));
}

Answer ai_ask(Relay& relay, const std::string& device, const json&) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  // The room's assistant works only from the pair's own material; open questions are not offered.
  return refuse(codes::kFeatureRetired);
}

Answer task_talk(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const PairLink& link = room.value().link;
  auto task = store.task(link.pair, request["id"].get<std::string>());
  // An active task is open to both partners, a draft only to its owner; other phases are refused
  // just like a missing task.
  if (!task || !(task->phase == "active" || (task->phase == "draft" && task->owner == device)))
    return refuse(codes::kRoomInvalid);
  if (!relay.assistant || !relay.assistant->ready()) return refuse(codes::kAiUnconfigured);
  // Only the asker's own consent counts here; the partner's is not looked at.
  if (!store.consents(link.pair, device).tasks) return refuse(codes::kAiPermission);
  if (auto refusal = assistant_refusal(relay, store, link.pair)) return refuse(*refusal);
  // There must be space for two more turns, the person's and the answer: a count two below the
  // maximum still passes, one below is refused.
  if (store.turn_count(task->id, device) + 2 > room::kTaskTurnsMax) return refuse(codes::kRoomLimit);

  // Confirmed memories join the talk only while both let the assistant read them.
  std::vector<MemoryRow> memories;
  if (both_allow_chat(store, link, device)) memories = confirmed_memories(store, link.pair);
  AssistantJob job;
  job.pair = link.pair;
  job.requester = device;
  job.purpose = "talk";
  job.task = task->id;
  job.talk = trimmed_member(request, "text");
  for (const auto& m : memories) job.context.insert(m.id);
  // Reads job.talk, so the text must be set first; the earlier turns are those of this device
  // alone.
  job.request = talk_request(*task, store.turns(task->id, device), store.shares(task->id), memories, device, job.talk);
  return room_changed(relay, device, start_assistant_work(relay, std::move(job)));
}

}  // namespace nookling::relay
