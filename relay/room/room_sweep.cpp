/*
 * Expires old chat messages, invitations and tasks, then pushes the room once to each affected
 * pair, since the set merges a pair that both the chat and the task step report.
 */
#include <set>

#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_ops.h"

namespace nookling::relay {

void expire_room(Relay& relay) {
  RoomStore store(relay.storage.database());
  std::int64_t now = relay.now();
  std::set<std::string> changed;
  for (auto& pair : store.expire_messages(now - room::kChatTtlMs)) changed.insert(std::move(pair));
  for (auto& pair : store.expire_tasks(now, now - room::kInviteTtlMs, now - room::kTaskTtlMs))
    changed.insert(std::move(pair));
  for (const auto& pair : changed) push_room(relay, pair);
}

}  // namespace nookling::relay
