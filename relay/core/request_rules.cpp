#include "relay/core/request_rules.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>

#include "relay/actions/action_kinds.h"
#include "relay/days/day_rule.h"
#include "relay/actions/drawing_rule.h"
#include "relay/places/place_rule.h"
#include "relay/core/error_codes.h"
#include "relay/game/game_rules.h"
#include "relay/pet/pet_rules.h"
#include "relay/status/profile_rules.h"
#include "relay/room/room_limits.h"
#include "relay/core/text_rules.h"

namespace nookling::relay {

using nlohmann::json;

bool is_integer(const json& v) {
  if (v.is_number_integer()) return true;
  // A whole number written with a fraction part (30.0) is the same number to the sender's JSON.
  return v.is_number_float() && std::isfinite(v.get<double>()) && std::floor(v.get<double>()) == v.get<double>();
}

bool is_text_within(const json& v, std::size_t min, std::size_t max, bool trimmed) {
  if (!v.is_string()) return false;
  const auto& text = v.get_ref<const std::string&>();
  auto units = utf16_length(trimmed ? trim_white_space(text) : text);
  return units && *units >= min && *units <= max;
}

bool has_only(const json& object, std::initializer_list<std::string_view> members) {
  for (const auto& [key, value] : object.items()) {
    bool listed = false;
    for (auto m : members) listed = listed || key == m;
    if (!listed) return false;
  }
  return true;
}

namespace {

using Rule = std::function<bool(const json&)>;

bool is_bool(const json& m, const char* key) { return m.contains(key) && m[key].is_boolean(); }
bool is_uuid_member(const json& m, const char* key) {
  return m.contains(key) && m[key].is_string() && is_uuid(m[key].get_ref<const std::string&>());
}
template <std::size_t N>
bool is_word(const json& v, const std::array<std::string_view, N>& words) {
  return v.is_string() && one_of(words, v.get_ref<const std::string&>());
}

bool pair_code_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "code"}) || !m.contains("code") || !m["code"].is_string()) return false;
  const auto& code = m["code"].get_ref<const std::string&>();
  if (code.size() != 8) return false;
  for (char c : code)
    if (c < '0' || c > '9') return false;
  return true;
}

bool profile_record_rule(const json& p) {
  if (!p.is_object() || !has_only(p, {"avatar", "nickname", "color", "mood", "activity"})) return false;
  if (p.contains("avatar") && !is_word(p["avatar"], kAvatars)) return false;
  return p.contains("nickname") && is_text_within(p["nickname"], 1, kNicknameMax, true) && p.contains("color") &&
         is_word(p["color"], kColors) && p.contains("mood") && is_word(p["mood"], kMoods) &&
         p.contains("activity") && is_word(p["activity"], kActivities);
}

bool profile_set_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "profile", "duration"}) || !m.contains("profile") || !m.contains("duration"))
    return false;
  if (!profile_record_rule(m["profile"]) || !is_integer(m["duration"])) return false;
  double minutes = m["duration"].get<double>();
  for (int allowed : kProfileDurations)
    if (minutes == allowed) return true;
  return false;
}

bool profile_quick_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "mood", "activity"})) return false;
  if (!m.contains("mood") && !m.contains("activity")) return false;
  if (m.contains("mood") && !is_word(m["mood"], kMoods)) return false;
  return !m.contains("activity") || is_word(m["activity"], kActivities);
}

bool action_send_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "id", "kind", "text", "drawing", "replyTo"})) return false;
  if (!is_uuid_member(m, "id") || !m.contains("kind") || !m["kind"].is_string()) return false;
  const ActionKind* kind = find_action_kind(m["kind"].get_ref<const std::string&>());
  if (!kind) return false;
  if (m.contains("replyTo") && !is_uuid_member(m, "replyTo")) return false;
  // Only notes carry a text, and a note without any text says nothing.
  if (m.contains("text") != kind->carries_text) return false;
  if (kind->carries_text && (!is_text_within(m["text"], 0, 480, false) || !is_text_within(m["text"], 1, 480, true)))
    return false;
  if (m.contains("drawing") != kind->carries_drawing) return false;
  return !kind->carries_drawing || is_valid_drawing(m["drawing"]);
}

bool action_ack_rule(const json& m) {
  if (!has_only(m, {"op", "rid", "id", "phase"}) || !is_uuid_member(m, "id") || !m.contains("phase")) return false;
  const auto& phase = m["phase"];
  return phase.is_string() && (phase == "received" || phase == "shown");
}

constexpr std::array<std::string_view, 5> kTelemetryEvents{"app.open", "panel.open", "tab.note", "tab.drawing",
                                                           "client.error"};
constexpr std::array<std::string_view, 4> kTelemetryCodes{"NONE", "CLIENT_ERROR", "UNHANDLED_REJECTION",
                                                          "TRANSPORT_ERROR"};
constexpr std::array<std::string_view, 6> kReportCategories{"connection", "message", "garden",
                                                            "game",       "display", "other"};

bool telemetry_record_rule(const json& m) {
  return has_only(m, {"op", "rid", "id", "event", "code"}) && is_uuid_member(m, "id") && m.contains("event") &&
         is_word(m["event"], kTelemetryEvents) && m.contains("code") && is_word(m["code"], kTelemetryCodes);
}

bool diagnostic_report_rule(const json& m) {
  return has_only(m, {"op", "rid", "category", "traceId"}) && m.contains("category") &&
         is_word(m["category"], kReportCategories) && (!m.contains("traceId") || is_uuid_member(m, "traceId"));
}

// The shared room's members: texts within their limits after trimming, ids, flags.
Rule room_rule(std::initializer_list<std::pair<const char*, std::size_t>> texts, bool with_id = false,
               const char* flag = nullptr) {
  std::vector<std::pair<std::string, std::size_t>> limits;
  for (const auto& [key, max] : texts) limits.emplace_back(key, max);
  return [limits, with_id, flag](const json& m) {
    std::vector<std::string_view> allowed{"op", "rid"};
    if (with_id) allowed.push_back("id");
    if (flag) allowed.push_back(flag);
    for (const auto& [key, max] : limits) allowed.push_back(key);
    for (const auto& [key, value] : m.items())
      if (std::find(allowed.begin(), allowed.end(), key) == allowed.end()) return false;
    if (with_id && !is_uuid_member(m, "id")) return false;
    if (flag && !is_bool(m, flag)) return false;
    for (const auto& [key, max] : limits)
      if (!m.contains(key) || !is_text_within(m[key], 1, max, true)) return false;
    return true;
  };
}

bool search_rule(const json& m) {
  return has_only(m, {"op", "rid", "query"}) && m.contains("query") &&
         is_text_within(m["query"], 0, room::kSearchQueryMax, true);
}

bool preferences_rule(const json& m) {
  return has_only(m, {"op", "rid", "chatAI", "tasks"}) && is_bool(m, "chatAI") && is_bool(m, "tasks");
}

constexpr std::array<std::string_view, 3> kAssistPurposes{"memory", "dates", "recall"};

bool assist_rule(const json& m) {
  return has_only(m, {"op", "rid", "purpose"}) && m.contains("purpose") && is_word(m["purpose"], kAssistPurposes);
}

bool day_add_rule(const json& m) {
  return has_only(m, {"op", "rid", "day"}) && m.contains("day") && checked_day(m["day"]).has_value();
}

bool place_set_rule(const json& m) {
  return has_only(m, {"op", "rid", "place"}) && m.contains("place") && checked_place(m["place"]).has_value();
}

Rule no_members() {
  return [](const json& m) { return has_only(m, {"op", "rid"}); };
}
Rule one_uuid(const char* key) {
  return [key](const json& m) { return has_only(m, {"op", "rid", key}) && is_uuid_member(m, key); };
}
Rule one_bool(const char* key) {
  return [key](const json& m) { return has_only(m, {"op", "rid", key}) && is_bool(m, key); };
}

struct CatalogueEntry {
  std::string_view op;
  Rule rule;  // empty: part of the protocol, not offered by this service
};

const std::vector<CatalogueEntry>& catalogue() {
  static const std::vector<CatalogueEntry> entries = {
      // Pairing
      {"pair.create", no_members()},
      {"pair.request", pair_code_rule},
      {"pair.confirm", one_uuid("requestId")},
      {"pair.reject", one_uuid("requestId")},
      {"pair.cancel", no_members()},
      {"pair.revoke", no_members()},
      // Presence and status
      {"dnd.set", one_bool("value")},
      {"receive.set", one_bool("value")},
      {"profile.set", profile_set_rule},
      {"profile.quick", profile_quick_rule},
      // Letters and actions
      {"action.send", action_send_rule},
      {"action.ack", action_ack_rule},
      {"letter.delete", one_uuid("id")},
      // The shared room: consents, chat, the assistant, memories and icebreaker tasks
      {"room.preferences", preferences_rule},
      {"chat.send", room_rule({{"text", room::kMessageTextMax}}, true)},
      {"chat.delete", one_uuid("id")},
      {"chat.locate", one_uuid("id")},
      {"chat.search", search_rule},
      {"ai.ask", room_rule({{"question", room::kMessageTextMax}})},
      {"ai.assist", assist_rule},
      {"memory.propose", room_rule({{"text", room::kMemoryTextMax}})},
      {"memory.accept", one_uuid("id")},
      {"memory.delete", one_uuid("id")},
      {"task.create", room_rule({{"goal", room::kGoalTextMax}})},
      {"task.invite", room_rule({{"goal", room::kGoalTextMax}}, true)},
      {"task.respond", room_rule({}, true, "accept")},
      {"task.talk", room_rule({{"text", room::kMessageTextMax}}, true)},
      {"task.share", room_rule({{"text", room::kShareTextMax}}, true)},
      {"task.agree", room_rule({{"text", room::kAgreementTextMax}}, true)},
      {"task.close", one_uuid("id")},
      // Shared days
      {"day.add", day_add_rule},
      {"day.accept", one_uuid("id")},
      {"day.remove", one_uuid("id")},
      // Places and their weather
      {"place.set", place_set_rule},
      {"place.refresh", no_members()},
      // The shared pet and the rapport game
      {"pet.adopt", pet::adopt_rule},
      {"pet.respond", one_bool("accept")},
      {"pet.care", pet::care_rule},
      {"pet.decorate", pet::decorate_rule},
      {"pet.photo", no_members()},
      {"game.create", no_members()},
      {"game.respond", room_rule({}, true, "accept")},
      {"game.cancel", one_uuid("id")},
      {"game.answer", game::answer_rule},
      // The mini game and garden belong to the protocol but are not offered yet.
      {"mini.create", {}}, {"mini.respond", {}},
      {"mini.answer", {}}, {"mini.drawing", {}}, {"mini.close", {}}, {"garden.create", {}},
      {"garden.respond", {}}, {"garden.cancel", {}}, {"garden.water", {}}, {"garden.gift", {}},
      // Diagnostics and usage statistics
      {"telemetry.record", telemetry_record_rule},
      {"telemetry.preference", one_bool("enabled")},
      {"diagnostic.report", diagnostic_report_rule},
  };
  return entries;
}

}  // namespace

std::string answer_rid(const json& message) {
  auto rid = message.find("rid");
  if (rid == message.end() || !rid->is_string()) return {};
  return std::string(utf8_prefix(rid->get_ref<const std::string&>(), kRidMax));
}

bool is_usable_rid(const json& message) {
  auto rid = message.find("rid");
  return rid != message.end() && rid->is_string() && !rid->get_ref<const std::string&>().empty() &&
         rid->get_ref<const std::string&>().size() <= kRidMax;
}

CheckedRequest check_request(const json& message) {
  CheckedRequest checked;
  if (!message.is_object()) {
    checked.refusal = codes::kInvalid;
    return checked;
  }
  checked.rid = answer_rid(message);
  auto op = message.find("op");
  if (op == message.end() || !op->is_string() || op->get_ref<const std::string&>().size() > kOpNameMax) {
    checked.refusal = codes::kInvalid;
    return checked;
  }
  checked.op = op->get<std::string>();
  if (!is_usable_rid(message)) {
    checked.refusal = codes::kInvalid;
    return checked;
  }
  for (const auto& entry : catalogue()) {
    if (entry.op != checked.op) continue;
    if (!entry.rule)
      checked.refusal = codes::kUnsupported;
    else if (!entry.rule(message))
      checked.refusal = codes::kInvalid;
    return checked;
  }
  checked.refusal = codes::kInvalid;  // not an op of the protocol
  return checked;
}

}  // namespace nookling::relay
