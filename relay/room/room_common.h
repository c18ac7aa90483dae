#pragma once
// What every room request starts and ends with: the caller's pairing and the room's tables,
// and after a change a fresh `state` for both partners.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"
#include "relay/room/room_store.h"
#include "relay/core/storage_failure.h"  // the answer to a failed write, for every room op

namespace nookling::relay {

struct RoomCall {
  PairLink link;
  RoomStore store;
};

// The caller's room, or NOT_PAIRED.
Expected<RoomCall> open_room(Relay& relay, const std::string& device);

// After a change: both partners get their own `state`; a failed write answers CAPACITY.
Answer room_changed(Relay& relay, const std::string& device, const Status& status);
// Pushes `state` to both members of a pairing (after work that no request caused).
void push_room(Relay& relay, const std::string& pair);

// The trimmed text of a request member the catalogue has already checked.
std::string trimmed_member(const nlohmann::json& request, const char* key);

// The room day of a moment, "YYYY-MM-DD" in UTC+8, and the moment that day began.
std::string room_day(std::int64_t now);
std::int64_t room_day_start(std::int64_t now);

}  // namespace nookling::relay
