/*
 * Handles the chat requests of one device: sending, deleting, and choosing what the search view
 * shows. Each handler opens the room first, which fails for an unpaired device, then works on the
 * pair's store. Changes to the chat end in room_changed, which pushes to the pair, while view
 * changes are pushed to the asking device alone. Request fields are read without a type test, so
 * the request's shape must have been checked before.
 */
#include "relay/core/error_codes.h"
#include "relay/room/assistant_work.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_ops.h"
#include "relay/core/session_state.h"

namespace nookling::relay {

using nlohmann::json;

Answer chat_send(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  const std::string id = request["id"].get<std::string>();
  const std::string text = trimmed_member(request, "text");
  auto& store = room.value().store;
  const std::string& pair = room.value().link.pair;
  if (auto existing = store.message(pair, id)) {
    // The same message sent again (a retry after a lost answer) is already here.
    if (existing->sender != device || existing->text != text) return refuse(codes::kRoomInvalid);
    push_state(relay, device);
    return json::object();
  }
  // The pair's own messages were ruled out above, so this catches an id in use elsewhere.
  if (store.message_id_taken(id)) return refuse(codes::kRoomInvalid);
  if (auto added = store.add_message(pair, {id, device, text, relay.now(), {}}); !added)
    return storage_failure(added);
  return room_changed(relay, device, store.trim_messages(pair, room::kChatKept));
}

Answer chat_delete(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  const std::string id = request["id"].get<std::string>();
  auto& store = room.value().store;
  const std::string& pair = room.value().link.pair;
  auto message = store.message(pair, id);
  // People may delete their own messages and the assistant's. A partner's message gets the same
  // refusal as a missing one.
  if (!message || (message->sender != device && message->sender != room::kAssistantSender))
    return refuse(codes::kRoomInvalid);
  // An answer being written from this message must not outlive it.
  cancel_assistant_work(relay, pair, [&](const AssistantJob& job) { return job.context.count(id) != 0; });
  return room_changed(relay, device, store.delete_message(pair, id));
}

Answer chat_locate(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  // A message that is gone shows as an empty result, which the panel explains.
  SearchView view{"locate", request["id"].get<std::string>()};
  if (auto saved = room.value().store.set_view(room.value().link.pair, device, view); !saved)
    return storage_failure(saved);
  push_state(relay, device);
  return json::object();
}

Answer chat_search(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  SearchView view{"search", trimmed_member(request, "query")};
  if (auto saved = room.value().store.set_view(room.value().link.pair, device, view); !saved)
    return storage_failure(saved);
  push_state(relay, device);
  return json::object();
}

}  // namespace nookling::relay
