/*
 * Checks a proposed day strictly on its way in and reads a stored one leniently on its way out.
 * checked_day gives up at the first broken rule and otherwise builds a new object from the checked
 * values, so nothing unchecked is carried along. typed_day falls back to a default for each
 * mistyped member, so one bad value does not cost the whole day.
 */
#include "relay/days/day_rule.h"

#include <string_view>

#include "protocol/protocol_words.h"
#include "relay/status/profile_rules.h"
#include "relay/core/request_rules.h"
#include "relay/room/room_limits.h"
#include "relay/core/text_rules.h"
#include "relay/storage/stored_json.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

using protocol::kDayKinds;

bool is_remind(const json& v) {
  if (!is_integer(v)) return false;
  double remind = v.get<double>();
  // These four values are exact in a double, so comparing them with == is reliable.
  return remind == 0 || remind == 1 || remind == 3 || remind == 7;
}

}  // namespace

bool is_date_text(const std::string& text) {
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
  // Must come before std::stoi, which would accept a sign or leading space and throw on text
  // without a number.
  for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9})
    if (text[i] < '0' || text[i] > '9') return false;
  int year = std::stoi(text.substr(0, 4)), month = std::stoi(text.substr(5, 2)), day = std::stoi(text.substr(8, 2));
  if (year < 1900 || year > 2199 || month < 1 || month > 12 || day < 1) return false;
  static constexpr std::array<int, 12> kDays{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
  // The range check on month has to come first, since month indexes the table. February 2024 gets
  // 28 + 1 = 29 days; 1900 divides by 100 but not by 400, so its February keeps 28.
  int last = kDays[static_cast<std::size_t>(month - 1)] + (month == 2 && leap ? 1 : 0);
  return day <= last;
}

std::optional<json> checked_day(const json& day) {
  if (!day.is_object() || !has_only(day, {"title", "date", "kind", "annual", "remind"})) return std::nullopt;
  // has_only bars extra members and this loop bars missing ones. The lookups below depend on it:
  // operator[] on a const json object requires the key to exist.
  for (const char* key : {"title", "date", "kind", "annual", "remind"})
    if (!day.contains(key)) return std::nullopt;
  if (!is_text_within(day["title"], 1, room::kDayTitleMax, true)) return std::nullopt;
  if (!day["date"].is_string() || !is_date_text(day["date"].get<std::string>())) return std::nullopt;
  if (!day["kind"].is_string() || !one_of(kDayKinds, day["kind"].get<std::string>())) return std::nullopt;
  if (!day["annual"].is_boolean() || !is_remind(day["remind"])) return std::nullopt;
  const std::string kind = day["kind"].get<std::string>();
  bool annual = day["annual"].get<bool>();
  // Only birthdays and anniversaries may repeat each year; they may also be proposed with annual
  // false.
  if (annual && kind != "birthday" && kind != "anniversary") return std::nullopt;
  // The title is the one text that changes here. Rebuilding remind as an int makes the stored form
  // the same whatever numeric form the request used.
  return json{{"title", trim_white_space(day["title"].get<std::string>())},
              {"date", day["date"]},
              {"kind", kind},
              {"annual", annual},
              {"remind", static_cast<int>(day["remind"].get<double>())}};
}

json typed_day(const json& stored, std::string_view what) {
  static const StoredMembers members = {{"title", StoredType::kText, ""},
                                        {"date", StoredType::kText, ""},
                                        {"kind", StoredType::kText, ""},
                                        {"annual", StoredType::kFlag, false},
                                        {"remind", StoredType::kInteger, 0}};
  return typed_record(stored, members, what);
}

}  // namespace nookling::relay
