/*
 * Moves an icebreaker task through its phases: a draft becomes pending when its owner invites,
 * active or declined by the partner's answer, and agreed once one person sends the text the other
 * has proposed. The handlers after creation open the caller's room, check the task's phase and the
 * caller's part in it, and write the change through the store, whose status room_changed turns
 * into the answer. Closing, agreeing and removal also cancel the assistant jobs that carry the
 * task's id.
 */
#include <algorithm>

#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/room/assistant_work.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_ops.h"
#include "relay/core/session_state.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// The task named by the request as the caller may see it: one never sent as an invitation
// only by its owner.
std::optional<TaskRow> visible_task(RoomCall& room, const std::string& device, const json& request) {
  auto task = room.store.task(room.link.pair, request["id"].get<std::string>());
  // The partner gets the same nullopt for an unsent draft as for an unknown id, so the refusal
  // does not reveal it. A draft closed before it was sent keeps invited at 0 and stays hidden.
  if (!task || (task->invited == 0 && task->owner != device)) return std::nullopt;
  return task;
}

// A task the person can still act on, and so close: their own draft, or an invitation either of
// them sent that is still open.
bool open_for(const TaskRow& task, const std::string& device) {
  if (task.phase == "draft") return task.owner == device;
  return task.phase == "pending" || task.phase == "active";
}

}  // namespace

Answer task_create(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const std::string& pair = room.value().link.pair;
  auto tasks = store.tasks(pair);
  // Sent invitations count for both people, but the partner's drafts do not. Checking before the
  // cleanup below means a refused request removes nothing.
  if (std::ranges::count_if(tasks, [&](const TaskRow& t) { return open_for(t, device); }) >= room::kOpenTasksMax)
    return refuse(codes::kRoomLimit);
  // One less than the cap leaves room for the new row: with a cap of 20, the cleanup aims for 19.
  auto dropped = store.drop_ended_tasks(pair, room::kTasksKept - 1);
  if (!dropped) return storage_failure(fail(dropped.error()));
  bool partner_saw_one = false;
  for (const auto& gone : dropped.value()) {
    // A removed task with invited at 0 was never visible to the partner, so on its own it needs no
    // room_changed at the end.
    partner_saw_one = partner_saw_one || gone.invited != 0;
    cancel_assistant_work(relay, pair, [&](const AssistantJob& job) { return job.task == gone.id; });
  }
  std::int64_t now = relay.now();
  TaskRow task;
  task.id = random_uuid();
  task.pair = pair;
  task.owner = device;
  task.phase = "draft";
  task.goal = trimmed_member(request, "goal");
  task.created = task.at = now;
  if (auto added = store.add_task(task); !added) return storage_failure(added);
  if (partner_saw_one) return room_changed(relay, device, {});
  push_state(relay, device);  // a draft is the owner's alone
  return json::object();
}

Answer task_invite(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const PairLink& link = room.value().link;
  auto task = visible_task(room.value(), device, request);
  if (!task || task->owner != device || task->phase != "draft") return refuse(codes::kRoomInvalid);
  if (!store.consents(link.pair, link.peer).tasks) return refuse(codes::kAiPermission);
  std::int64_t now = relay.now();
  // This invitation is not stamped yet, so with a limit of 3 the third passes (2 < 3) and the
  // fourth is refused.
  if (store.invitations_since(device, room_day_start(now)) >= room::kInvitesPerDay) return refuse(codes::kRateLimit);
  task->goal = trimmed_member(request, "goal");
  task->phase = "pending";
  // A nonzero invited is what makes the task visible to the partner in visible_task.
  task->invited = task->at = now;
  return room_changed(relay, device, store.update_task(*task));
}

Answer task_respond(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  auto task = visible_task(room.value(), device, request);
  if (!task || task->owner == device || task->phase != "pending") return refuse(codes::kRoomInvalid);
  bool accept = request["accept"].get<bool>();
  // Declining needs no consent; only accepting does.
  if (accept && !store.consents(room.value().link.pair, device).tasks) return refuse(codes::kAiPermission);
  task->phase = accept ? "active" : "declined";
  task->at = relay.now();
  return room_changed(relay, device, store.update_task(*task));
}

Answer task_share(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  auto task = visible_task(room.value(), device, request);
  if (!task || task->phase != "active") return refuse(codes::kRoomInvalid);
  // The limit covers the task as a whole, both people's shares together.
  if (static_cast<std::int64_t>(store.shares(task->id).size()) >= room::kTaskSharesMax)
    return refuse(codes::kRoomLimit);
  return room_changed(relay, device, store.add_share(task->id, {device, trimmed_member(request, "text")}));
}

Answer task_agree(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  auto task = visible_task(room.value(), device, request);
  if (!task || task->phase != "active") return refuse(codes::kRoomInvalid);
  const std::string text = trimmed_member(request, "text");
  // If A proposed "walk on Sunday" and B sends the same text, the task is agreed. If B sends "walk
  // on Saturday", that replaces A's proposal and A must send it back to settle. Repeating one's
  // own proposal never settles it.
  if (!task->proposal_from.empty() && task->proposal_from != device && task->proposal == text) {
    // Agreeing to the partner's standing proposal settles the task.
    task->agreement = text;
    task->phase = "agreed";
    task->at = relay.now();
    task->proposal_from.clear();
    task->proposal.clear();
    cancel_assistant_work(relay, task->pair, [&](const AssistantJob& job) { return job.task == task->id; });
  } else {
    task->proposal_from = device;
    task->proposal = text;
  }
  return room_changed(relay, device, store.update_task(*task));
}

Answer task_close(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  auto task = visible_task(room.value(), device, request);
  // Either person may close a task they can see, but an ended one is refused, so an agreement
  // cannot be overwritten by a later close.
  if (!task || (task->phase != "draft" && task->phase != "pending" && task->phase != "active"))
    return refuse(codes::kRoomInvalid);
  task->phase = "closed";
  task->at = relay.now();
  cancel_assistant_work(relay, task->pair, [&](const AssistantJob& job) { return job.task == task->id; });
  return room_changed(relay, device, store.update_task(*task));
}

}  // namespace nookling::relay
