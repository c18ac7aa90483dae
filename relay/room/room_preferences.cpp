/*
 * Stores a member's two consents for the pair, then cancels the assistant jobs and closes the
 * invitations that a withdrawn consent covered, and answers through room_changed.
 */
#include "relay/core/error_codes.h"
#include "relay/room/assistant_work.h"
#include "relay/room/room_common.h"
#include "relay/room/room_ops.h"

namespace nookling::relay {

using nlohmann::json;

Answer room_preferences(Relay& relay, const std::string& device, const json& request) {
  auto room = open_room(relay, device);
  if (!room) return refuse(room.error());
  auto& store = room.value().store;
  const PairLink& link = room.value().link;
  // Read before the write, since just a step from true to false cancels anything: {true, true} to
  // {true, false} skips the chat branch and runs the tasks one.
  Consents before = store.consents(link.pair, device);
  Consents after{request["chatAI"].get<bool>(), request["tasks"].get<bool>()};
  if (auto saved = store.set_consents(link.pair, device, after); !saved) return storage_failure(saved);

  if (before.chat_ai && !after.chat_ai) {
    // Whatever the assistant is reading of the pair's chat or memories stops now.
    cancel_assistant_work(relay, link.pair,
                          [](const AssistantJob& job) { return job.purpose != "talk" || !job.context.empty(); });
  }
  if (before.tasks && !after.tasks) {
    cancel_assistant_work(relay, link.pair, [&](const AssistantJob& job) {
      return job.purpose == "talk" && job.requester == device;
    });
    // Invitations waiting for me end.
    std::int64_t now = relay.now();
    // The loop walks a copied list, so updating rows does not disturb it. Drafts and my own
    // invitations are passed over.
    for (auto task : store.tasks(link.pair)) {
      if (task.owner == device || task.phase != "pending") continue;
      task.phase = "closed";
      task.at = now;
      if (auto saved = store.update_task(task); !saved) return storage_failure(saved);
    }
  }
  return room_changed(relay, device, {});
}

}  // namespace nookling::relay
