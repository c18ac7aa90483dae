/*
 * Moves a shared memory through its life: one partner proposes it, the other accepts it, and
 * either can delete it. Proposals and confirmed memories are counted against separate limits,
 * tested just before the write that would add one. Each handler ends in room_changed, so both
 * partners see the result.
 */
#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/room/assistant_work.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_ops.h"

namespace nookling::relay {

using nlohmann::json;

Answer memory_propose(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const std::string& pair = room.value().link.pair;
  const std::string text = trimmed_member(request, "text");
  bool known = false;
  // The creator is part of the match: a partner's memory with the same text does not count, so
  // both may propose the same words.
  for (const auto& memory : store.memories(pair)) known = known || (memory.creator == device && memory.text == text);
  if (!known) {
    // Proposing the same text again is the same proposal.
    if (store.memory_count(pair, false) >= room::kProposedMemoriesMax) return refuse(codes::kRoomLimit);
    if (auto added = store.add_memory(pair, {random_uuid(), device, text, false, relay.now()}); !added)
      return storage_failure(added);
  }
  // A suggestion that has become a proposal is done.
  return room_changed(relay, device, store.drop_memory_suggestions(pair, text));
}

Answer memory_accept(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const std::string& pair = room.value().link.pair;
  auto memory = store.memory(pair, request["id"].get<std::string>());
  // Acceptance must come from the other partner, and only once; a proposer cannot confirm their
  // own text.
  if (!memory || memory->accepted || memory->creator == device) return refuse(codes::kRoomInvalid);
  if (store.memory_count(pair, true) >= room::kConfirmedMemoriesMax) return refuse(codes::kRoomLimit);
  return room_changed(relay, device, store.accept_memory(memory->id));
}

Answer memory_delete(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const std::string& pair = room.value().link.pair;
  auto memory = store.memory(pair, request["id"].get<std::string>());
  if (!memory) return refuse(codes::kRoomInvalid);
  // A running job that was given this memory is cancelled before the deletion, so its answer
  // cannot rest on a text that is gone. The cancellation is pushed together with the deletion by
  // room_changed.
  cancel_assistant_work(relay, pair, [&](const AssistantJob& job) { return job.context.count(memory->id) != 0; });
  return room_changed(relay, device, store.delete_memory(memory->id));
}

}  // namespace nookling::relay
