/*
 * Handles the proposing, accepting and removing of a pair's shared days, and builds the list of
 * them for a state. Each request first finds the device's pairing and looks days up within that
 * pair, so an id belonging to another pair is simply not found. The store's accept and remove go
 * by id alone, which is why that lookup has to come before them. Requests that pass their checks
 * end in room_changed, which receives the write's status.
 */
#include "relay/days/day_ops.h"

#include "relay/days/day_rule.h"
#include "relay/days/day_store.h"
#include "relay/core/bounded_list.h"
#include "relay/core/error_codes.h"
#include "relay/core/random_ids.h"
#include "relay/room/room_common.h"
#include "relay/room/room_limits.h"

namespace nookling::relay {

using nlohmann::json;

Answer day_add(Relay& relay, const std::string& device, const json& request) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  auto day = checked_day(request["day"]);  // the catalogue has checked it; this gives the trimmed form
  if (!day) return refuse(codes::kInvalid);
  DayStore store(relay.storage.database());
  for (const auto& known : store.days(link->pair))
    // Proposing the same day again (a retry) is the same proposal.
    if (known.creator == device && known.day == *day) return room_changed(relay, device, Status{});
  // Counted after the search for a repeat, so a retry still succeeds when the list is full.
  // Proposed and accepted days count alike.
  if (store.count(link->pair) >= room::kSharedDaysMax) return refuse(codes::kRoomLimit);
  return room_changed(relay, device, store.add(link->pair, {random_uuid(), device, *day, false, relay.now()}));
}

Answer day_accept(Relay& relay, const std::string& device, const json& request) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  DayStore store(relay.storage.database());
  auto day = store.day(link->pair, request["id"].get<std::string>());
  // Only the partner who did not propose the day confirms it, once.
  if (!day || day->accepted || day->creator == device) return refuse(codes::kRoomInvalid);
  // The store does not check the pair or the proposer itself; the conditions above are what keep a
  // partner from confirming their own proposal.
  return room_changed(relay, device, store.accept(day->id));
}

Answer day_remove(Relay& relay, const std::string& device, const json& request) {
  auto link = relay.storage.pair_of(device);
  if (!link) return refuse(codes::kNotPaired);
  DayStore store(relay.storage.database());
  auto day = store.day(link->pair, request["id"].get<std::string>());
  // Either partner may remove a day, accepted or not. Removing it a second time finds nothing and
  // is refused.
  if (!day) return refuse(codes::kRoomInvalid);
  return room_changed(relay, device, store.remove(day->id));
}

json days_record(Relay& relay, const std::string& pair) {
  return newest_within(DayStore(relay.storage.database()).days(pair), room::kDayListBytesMax, day_record);
}

}  // namespace nookling::relay
