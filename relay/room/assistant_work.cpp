/*
 * Runs an assistant job from its start to its stored result. start_assistant_work counts the use
 * and hands the job over with a callback; when the outcome arrives, finish checks that the pair
 * and its consent still hold, stores the answer by purpose, records the error or clears it, and
 * pushes the room to its members. cancel_assistant_work takes the other way out: it stops a
 * matching job and records the cancellation, leaving the push to its caller.
 */
#include "relay/room/assistant_work.h"

#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"
#include "relay/room/assistant_prompts.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"

namespace nookling::relay {

namespace {

// Who hears of a job: the pair for shared work, only the talker for a private talk.
std::vector<std::string> audience(RoomStore& store, const AssistantJob& job) {
  if (job.purpose == "talk") return {job.requester};
  return store.members(job.pair);
}

// Passing nullopt clears the error. A failed write is logged and the loop goes on, so one member's
// failure does not keep the other from being updated.
void set_error(RoomStore& store, const AssistantJob& job, const std::optional<std::string>& code) {
  for (const auto& user : audience(store, job)) {
    if (auto saved = store.set_ai_error(job.pair, user, code); !saved) log_storage_failure(saved.error());
  }
}

// Ids of the job's material that still exist: a deleted message cannot be cited.
std::set<std::string> surviving_messages(RoomStore& store, const AssistantJob& job) {
  std::set<std::string> ids;
  for (const auto& id : job.context)
    if (store.message(job.pair, id)) ids.insert(id);
  return ids;
}

Status store_answer(Relay& relay, RoomStore& store, const AssistantJob& job, const std::string& answer) {
  if (job.purpose == "memory" || job.purpose == "dates") {
    auto read = job.purpose == "memory" ? read_memory_suggestions(answer, surviving_messages(store, job))
                                        : read_day_suggestions(answer, surviving_messages(store, job));
    if (!read) return fail(read.error());
    // The purpose "dates" is stored under "day", the kind its records carry.
    return store.replace_suggestions(job.pair, job.purpose == "memory" ? "memory" : "day", read.value());
  }
  if (job.purpose == "recall") {
    auto recall = read_recall(answer, surviving_messages(store, job));
    if (!recall) return fail(recall.error());
    RoomMessageRow message{random_uuid(), room::kAssistantSender, recall.value().text, relay.now(),
                           recall.value().citations};
    if (auto added = store.add_message(job.pair, message); !added) return added;
    return store.trim_messages(job.pair, room::kChatKept);
  }
  // Whatever is not memory, dates or recall is handled as a talk. The question is stored together
  // with the reply, so a rejected reply leaves no unanswered question among the turns.
  auto reply = read_talk_reply(answer);
  if (!reply) return fail(reply.error());
  return store.add_turns(job.task, job.requester, {{"user", job.talk}, {"assistant", reply.value()}});
}

// The consent and the material the job was started with still hold.
bool still_allowed(RoomStore& store, const AssistantJob& job) {
  auto members = store.members(job.pair);
  if (members.size() != 2) return false;
  if (job.purpose == "talk") {
    auto task = store.task(job.pair, job.task);
    return task && (task->phase == "active" || (task->phase == "draft" && task->owner == job.requester)) &&
           store.consents(job.pair, job.requester).tasks &&
           store.turn_count(job.task, job.requester) + 2 <= room::kTaskTurnsMax;
  }
  // Shared work needs the chat_ai consent of both members, whereas a talk needs only the
  // requester's tasks consent.
  for (const auto& member : members)
    if (!store.consents(job.pair, member).chat_ai) return false;
  return true;
}

void finish(Relay& relay, const AssistantJob& job, Expected<std::string> outcome) {
  RoomStore store(relay.storage.database());
  if (store.members(job.pair).size() != 2) return;  // the pairing is gone, and its room with it
  std::optional<std::string> error;
  if (!outcome) {
    error = outcome.error();
  } else if (!still_allowed(store, job)) {
    error = std::string(codes::kAiCancelled);
  } else if (auto stored = store_answer(relay, store, job, outcome.value()); !stored) {
    // Codes starting with "AI_" are meant for the panel and pass unchanged. Other errors come from
    // storage: the members see kAiUnavailable and the real cause goes to the log.
    error = stored.error().rfind("AI_", 0) == 0 ? stored.error() : std::string(codes::kAiUnavailable);
    if (stored.error().rfind("AI_", 0) != 0) log_storage_failure(stored.error());
  }
  log_line("assistant pair=" + job.pair + " purpose=" + job.purpose + " outcome=" + (error ? *error : "ok"));
  // On success `error` is empty, so this clears the old one. The push comes after it so that the
  // members receive the final state.
  set_error(store, job, error);
  push_room(relay, job.pair);
}

}  // namespace

Status start_assistant_work(Relay& relay, AssistantJob job) {
  RoomStore store(relay.storage.database());
  // Counting comes first, so a refused use starts nothing and leaves the last error in place. A
  // use stays counted even when the answer later fails, as finish gives none back.
  if (auto counted = store.count_use(job.pair, room_day(relay.now())); !counted) return counted;
  // Must come before the start: finish writes its result to the same place, and clearing later
  // could wipe it. It also needs `job` before it is moved away.
  set_error(store, job, std::nullopt);
  // The callback holds `relay` by reference, so the relay must outlive the running job.
  relay.assistant->start(std::move(job), [&relay](const AssistantJob& done, Expected<std::string> outcome) {
    finish(relay, done, std::move(outcome));
  });
  return {};
}

void cancel_assistant_work(Relay& relay, const std::string& pair,
                           const std::function<bool(const AssistantJob&)>& which) {
  if (!relay.assistant) return;
  auto job = relay.assistant->cancel_if(pair, which);
  if (!job) return;
  RoomStore store(relay.storage.database());
  log_line("assistant pair=" + pair + " purpose=" + job->purpose + " outcome=" + std::string(codes::kAiCancelled));
  set_error(store, *job, std::string(codes::kAiCancelled));
}

}  // namespace nookling::relay
