/*
 * Gives the room handlers their common steps: finding the caller's pair and store, ending a change
 * with a push or a storage failure, and working out the room's calendar day. Times are in
 * milliseconds, and the room day is cut at a fixed offset from UTC.
 */
#include "relay/room/room_common.h"

#include <cstdio>

#include "relay/core/error_codes.h"
#include "relay/core/relay_log.h"
#include "relay/core/session_state.h"
#include "relay/core/storage_failure.h"
#include "relay/core/text_rules.h"
#include "relay/room/room_limits.h"

namespace nookling::relay {

Expected<RoomCall> open_room(Relay& relay, const std::string& device) {
  auto link = relay.storage.pair_of(device);
  if (!link) return fail(std::string(codes::kNotPaired));
  return RoomCall{*link, RoomStore(relay.storage.database())};
}

// A failed status pushes nothing, so the partners are not sent a state whose write failed.
Answer room_changed(Relay& relay, const std::string& device, const Status& status) {
  if (!status) return storage_failure(status);
  push_pair_state(relay, device);
  return nlohmann::json::object();
}

void push_room(Relay& relay, const std::string& pair) {
  for (const auto& member : RoomStore(relay.storage.database()).members(pair)) push_state(relay, member);
}

std::string trimmed_member(const nlohmann::json& request, const char* key) {
  return trim_white_space(request[key].get_ref<const std::string&>());
}

std::int64_t room_day_start(std::int64_t now) {
  std::int64_t local = now + room::kRoomDayOffsetMs;
  // Integer division rounds toward zero, so negative times need a shift to round down: a local
  // time of -1 gives day -1, where plain division would give 0.
  std::int64_t day = local >= 0 ? local / room::kDayMs : (local - room::kDayMs + 1) / room::kDayMs;
  return day * room::kDayMs - room::kRoomDayOffsetMs;
}

std::string room_day(std::int64_t now) {
  // Civil date from days since 1970-01-01 (Howard Hinnant's algorithm).
  std::int64_t z = (room_day_start(now) + room::kRoomDayOffsetMs) / room::kDayMs + 719468;
  // Counts in 400-year eras of 146097 days, with years starting in March so that a leap day comes
  // last. Day 0 gives z = 719468, era 4, doe 135080, yoe 369, doy 306 and mp 10, hence 1970-01-01;
  // January and February add the year back.
  std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  std::int64_t doe = z - era * 146097;
  std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  std::int64_t mp = (5 * doy + 2) / 153;
  std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02lld-%02lld", static_cast<long long>(y), static_cast<long long>(m),
                static_cast<long long>(d));
  return text;
}

}  // namespace nookling::relay
